#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

namespace engine {
class Collider;
class Rigidbody;
} // namespace engine

// A character who waits until released (TikiStart), then runs ahead at a fixed speed and turns round
// each time he leaves a turning zone, like the enemy plane. Faces right while his x scale is positive.
//
// Expects a Rigidbody on its object.
class Tiki : public engine::Script {
public:
    // Running speed, units per second.
    float moveSpeed = 11;
    // The body, taken on the first frame.
    engine::Ref<engine::Rigidbody> myRigidBody;
    // Tiki runs; set by the release zone.
    bool start = false;
    // Position at the last turn (the start position before the first).
    engine::Vec2 lastPos;

    // Horizontal travel since the last turn below which leaving a zone does not turn him, units: one
    // zone often ends right after another.
    static constexpr float minTurnTravel = 1;

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerExit(engine::Collider& other) override;
};
