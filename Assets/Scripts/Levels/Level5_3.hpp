#pragma once

#include "engine/core/Script.hpp"

// Stage 5_3: only its intro, played on a full set of lives.
class Level5_3 : public engine::Script {
public:
    // The intro's animation trigger on the player, and how long he is held for it (seconds).
    static constexpr const char* introTrigger = "Level5_3_intro";
    static constexpr double introSeconds = 7;

protected:
    void onFirstFrame() override;

private:
    engine::Routine PlayIntro();
};
