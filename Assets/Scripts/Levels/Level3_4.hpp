#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

class Player;

// Stage 3_4: the world's closing stage; its intro plays on a full set of lives.
class Level3_4 : public engine::Script {
public:
    // The player, found on the first frame.
    engine::Ref<Player> player;

    // The intro's animation trigger on the player, and how long he is held for it (seconds).
    static constexpr const char* introTrigger = "Level3_4_intro";
    static constexpr double introSeconds = 17;

protected:
    void onFirstFrame() override;
};
