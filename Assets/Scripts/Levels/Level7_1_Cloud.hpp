#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

namespace engine {
class Collider;
class Object;
class Rigidbody;
} // namespace engine

// A cloud of the volcano stages: drifts at a steady velocity (down and to the right by default) and,
// when its trigger area meets a "VichelsDestroy" zone, comes back in at its first x and the height of
// RestartPos. Missiles fly through it. Expects a kinematic Rigidbody and a trigger collider.
class Level7_1_Cloud : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Drawn in front of the player: hidden while an intro plays and when the stage ends.
    bool ForePlayer = false;
    // The cloud's own body, taken on the first frame.
    engine::Ref<engine::Rigidbody> myRigidBody;
    // Drift velocity, units per second.
    float speedX = 5;
    float speedY = -5;
    // Gives the height at which the cloud re-enters.
    engine::Ref<engine::Object> RestartPos;
    // Position on the first frame (depth 0).
    engine::Vec3 firstPos;

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
};
