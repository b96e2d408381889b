#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

class Player;

// Stage 4_1: the intro on a full set of lives; anything entering the script's trigger area sets the
// player's run animation.
class Level4_1 : public engine::Script {
public:
    // The player, found on the first frame.
    engine::Ref<Player> player;

    // The intro's animation trigger on the player, and how long he is held for it (seconds).
    static constexpr const char* introTrigger = "Level4_1_intro";
    static constexpr double introSeconds = 7;
    // Set on the player whenever something enters the trigger area.
    static constexpr const char* runTrigger = "Run_4_1";

protected:
    void onFirstFrame() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    engine::Routine PlayIntro();
};
