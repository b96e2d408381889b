#pragma once

#include "engine/core/Script.hpp"

#include <nlohmann/json_fwd.hpp>

// A stand-in for the player in test stages: runs with the "Horizontal" axis and jumps with "Jump"
// while its body touches the ground. Put it on an object of the "Player" layer with a Rigidbody.
class StandInPlayer : public engine::Script {
public:
    // Running speed, units per second.
    float runSpeed = 6;
    // Upward speed of a jump, units per second.
    float jumpSpeed = 8;

    // report["player"]: position and whether it is still in the stage (active).
    void onReport(nlohmann::json& report) override;

protected:
    void onPhysicsStep() override;
};
