#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

class Player;

// Stage 4_2: the intro on a full set of lives. Rami, Lina and the falling enemies carry their own
// scripts.
class Level4_2 : public engine::Script {
public:
    // The player, found on the first frame.
    engine::Ref<Player> player;

    // The intro's animation trigger on the player, and how long he is held for it (seconds).
    static constexpr const char* introTrigger = "Level4_2_intro";
    static constexpr double introSeconds = 12;

protected:
    void onFirstFrame() override;

private:
    engine::Routine PlayIntro();
};
