#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

namespace engine {
class Collider;
class Rigidbody;
} // namespace engine

// A plane flying back and forth on a slope: descending while it flies right, climbing while it flies
// left, turning round when it comes out of a turning zone (a trigger area). Faces right while its x
// scale is positive. Expects a Rigidbody (kinematic, usually) on its object.
class EnemyPlane : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Horizontal speed, units per second.
    float moveSpeed = 12;
    // Vertical speed, units per second: down while flying right, up while flying left.
    float moveSpeedVertical = 2;
    // The plane's body, taken on the first frame.
    engine::Ref<engine::Rigidbody> myRigidBody;
    // Position at the last turn (the start position until the first one).
    engine::Vec2 lastPos;

    // A zone left within this horizontal travel (units) since the last turn does not turn the plane.
    static constexpr float turnTravel = 1;

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerExit(engine::Collider& other) override;
};
