#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

class Player;

// Stage 6_4, a stage that is a scene: on a full set of lives the player is held for 65 seconds while
// the city's story plays, then 1500 points are given and the stage ends. With fewer lives nothing
// happens and the stage is played to its exit.
class Level6_4 : public engine::Script {
public:
    // Found on the first frame.
    engine::Ref<Player> player;

    static constexpr double introSeconds = 65;
    static constexpr int scenePoints = 1500;

protected:
    void onFirstFrame() override;

private:
    engine::Routine PlayIntro();
};
