#pragma once

#include "engine/core/Script.hpp"

// Stage 2_4: Namiq runs away to the left at a jittering speed until the player catches him; at the
// catch both stand still in view, the player cheering, and Namiq's end animation plays, whose event
// EndLevel shows the stage-end canvas. The object starts inactive: the stage's data activates it.
//
// Expects a Rigidbody and an Animator on its object, and a trigger area the player can enter.
class Namiq_2_4 : public engine::Script {
public:
    // Namiq has been caught.
    bool startAnimation = false;

    // Running speed is r + 2 units per second to the left, r drawn from [minJitter, maxJitter] each frame.
    static constexpr float minJitter = 1;
    static constexpr float maxJitter = 10;
    static constexpr float baseSpeed = 2;

    // Shows the stage-end canvas through the level exit; called by the end animation.
    void EndLevel();

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
};
