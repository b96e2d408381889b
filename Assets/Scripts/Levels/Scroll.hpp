#pragma once

#include "engine/core/Script.hpp"

// A scenery strip that scrolls: every physics step it moves 0.02 units back along its own x axis
// (1 unit per second at 50 steps per second).
class Scroll : public engine::Script {
public:
    // Distance moved per physics step along the object's own x axis, units.
    static constexpr float stepDistance = -0.02f;

protected:
    void onPhysicsStep() override;
};
