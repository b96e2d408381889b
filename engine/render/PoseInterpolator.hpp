#pragma once

#include "engine/core/Math.hpp"

namespace engine {

class Object;

// Smooths drawing between physics steps: the physics system implements it, the renderer asks it.
class PoseInterpolator {
public:
    virtual ~PoseInterpolator() = default;
    // How far to shift the drawing of o, in world units, blend (0..1) of a step past the last physics
    // step: for a body on o or an ancestor, its interpolated position minus its current one; else zero.
    virtual Vec2 drawOffset(const Object& o, float blend) const = 0;
};

} // namespace engine
