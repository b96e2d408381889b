#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

class Enemy;
class Player;

// Stage 4_3: the intro on a full set of lives; the stage's enemy plane (the first enemy in the scene)
// is held back until every coin is collected, then released with the danger music.
class Level4_3 : public engine::Script {
public:
    // The plane has been released.
    bool startEnemy = false;
    // The player, found on the first frame.
    engine::Ref<Player> player;
    // The held-back enemy, found on the first frame.
    engine::Ref<Enemy> plane;

    // The intro's animation trigger on the player, and how long he is held for it (seconds).
    static constexpr const char* introTrigger = "Level4_3_intro";
    static constexpr double introSeconds = 12;

protected:
    void onFirstFrame() override;
    void onFrame() override;

private:
    engine::Routine PlayIntro();
};
