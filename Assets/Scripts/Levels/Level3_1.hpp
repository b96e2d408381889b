#pragma once

#include "engine/core/Script.hpp"

// Stage 3_1: the boy comes into the forest; its intro plays on a full set of lives.
class Level3_1 : public engine::Script {
public:
    // The intro's animation trigger on the player, and how long he is held for it (seconds).
    static constexpr const char* introTrigger = "Level3_1_intro";
    static constexpr double introSeconds = 12;

protected:
    void onFirstFrame() override;
};
