#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

class JumpHere;
class Player;

// Namiq of the world-2 stages. With isBicycleLevel2_2 set he faces the player every frame, and his
// jump marker (a JumpHere child) shows which way: upright and animated while the player is on his
// left, upside down, still and red while the player is on his right. Faces right while his x scale is
// positive.
class Namiq : public engine::Script {
public:
    // Turn toward the player (and flip the marker) every frame.
    bool isBicycleLevel2_2 = false;
    // The player, found on the first frame.
    engine::Ref<Player> player;
    // The JumpHere marker among Namiq's children, found on the first frame (may be none).
    engine::Ref<JumpHere> jumpHere;
    // Namiq's x scale and the marker's y scale on the first frame.
    float _transformScaleX = 0;
    float _transformScaleYJumpHere = 0;

protected:
    void onFirstFrame() override;
    void onFrame() override;
};
