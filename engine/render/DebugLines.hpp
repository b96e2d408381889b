#pragma once

#include "engine/core/Math.hpp"

#include <vector>

namespace engine {

// One line of a debug overlay, in world units.
struct DebugLine {
    Vec2 a, b;
    Color color;
};

// Gives the outlines of the physics shapes; the renderer draws them while F2 is on.
class PhysicsDebugSource {
public:
    virtual ~PhysicsDebugSource() = default;
    // Appends the current outlines to out.
    virtual void collectDebugLines(std::vector<DebugLine>& out) = 0;
};

} // namespace engine
