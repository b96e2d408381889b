#pragma once

#include "engine/core/Script.hpp"

// The robot-form pickup: when the player walks in, he takes this object's animation set (and so its
// look), his sprite's x scale becomes scaleX, his forgiven contacts start over and his "Robot" flag
// follows `robot`; then the pickup goes. Other colliders pass through it unnoticed.
class PlayerChange : public engine::Script {
public:
    // X scale given to the player's sprite (the child that carries his picture).
    int scaleX = 1;
    // Value of the animation flag "Robot", here and on the player.
    bool robot = false;

protected:
    void onFirstFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
};
