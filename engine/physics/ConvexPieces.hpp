#pragma once

#include "engine/core/Math.hpp"

#include <cstddef>
#include <vector>

namespace engine {

// Splits a simple polygon (corners in order, either way round) into convex pieces of at most maxCorners
// corners each, counter-clockwise, that together cover it exactly. Repeated and collinear corners are
// dropped. False when the outline crosses itself: out then covers its convex hull instead.
bool convexPieces(const std::vector<Vec2>& outline, std::vector<std::vector<Vec2>>& out,
                  std::size_t maxCorners = 8);

// The signed area of a polygon: positive when its corners run counter-clockwise.
float signedArea(const std::vector<Vec2>& polygon);

} // namespace engine
