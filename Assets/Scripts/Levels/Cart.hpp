#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

namespace engine {
class Collider;
class Rigidbody;
} // namespace engine

// A cart the boy rides: parked until he first gets on (the stage 1_1 music starts then, once), fast
// while he is on board, rolling slowly once left empty, and removed when it leaves a zone while
// touching the "VichelsDestroy" layer. Gravity acts on it as usual.
//
// Expects a Rigidbody and a trigger area (the seat) on its object.
class Cart : public engine::Script {
public:
    // The body, taken on the first frame.
    engine::Ref<engine::Rigidbody> myBody;
    // The cart has been started (the player got on once).
    bool start = false;
    // The player is on board.
    bool ride = false;

    // Horizontal speeds, units per second: with the player on board, and empty after the start.
    static constexpr float rideSpeed = 20;
    static constexpr float rollSpeed = 5;

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
};
