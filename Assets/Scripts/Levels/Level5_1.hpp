#pragma once

#include "engine/core/Script.hpp"

// Stage 5_1: only its intro, played on a full set of lives.
class Level5_1 : public engine::Script {
public:
    // The intro's animation trigger on the player, and how long he is held for it (seconds).
    static constexpr const char* introTrigger = "Level5_1_intro";
    static constexpr double introSeconds = 14;

protected:
    void onFirstFrame() override;

private:
    engine::Routine PlayIntro();
};
