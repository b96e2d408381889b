#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

class Player;

// Stage 1_2: a death offers a revive while the grandfather's scene is still going, and a revived
// player reappears at this script's object. Once the grandfather has finished, a death is final.
class Level_1_2 : public engine::Script {
public:
    // The player, found on the first frame.
    engine::Ref<Player> player;

protected:
    void onFirstFrame() override;
};
