#pragma once

// Inside the physics module only: the Box2D side of a body.

#include "engine/core/Math.hpp"

#include <box2d/box2d.h>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

class Collider;
class Object;
class Rigidbody;

// One Box2D body: a Rigidbody's, or the still body of an object whose colliders have no Rigidbody.
struct PhysicsBody {
    b2Body* body = nullptr;
    Object* object = nullptr;       // whose transform the body follows and writes
    Rigidbody* rigidbody = nullptr; // null for a still body of its own
    std::vector<Collider*> colliders;
    std::uint64_t seenVersion = 0; // the transform's version after the body last read or wrote it
    b2Vec2 writtenPosition{0, 0};  // the pose last written to (or read from) the transform
    float writtenAngle = 0;
    Vec2 previous, current;           // positions before and after the last step, for drawing between steps
    std::optional<b2Vec2> moveTarget; // Rigidbody::moveTo
    b2Vec2 velocityBeforeMove{0, 0};
};

inline b2Vec2 toB2(Vec2 v) {
    return {v.x, v.y};
}
inline Vec2 fromB2(b2Vec2 v) {
    return {v.x, v.y};
}

// Box2D asserts on invalid values (Debian's build keeps its asserts), so script and scene values are
// checked before they reach it.
inline bool finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}
inline float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}
inline float nonNegative(float v) {
    return std::isfinite(v) && v > 0 ? v : 0;
}

} // namespace engine
