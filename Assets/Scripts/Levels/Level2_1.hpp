#pragma once

#include "engine/core/Script.hpp"

// Stage 2_1: the intro plays on a full set of lives, and the companion starts the stage angry.
class Level2_1 : public engine::Script {
public:
    // The intro's animation trigger on the player, and how long he is held for it (seconds).
    static constexpr const char* introTrigger = "Level2_1_intro";
    static constexpr double introSeconds = 10;

protected:
    void onFirstFrame() override;

private:
    engine::Routine PlayIntro();
};
