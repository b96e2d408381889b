#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

#include <vector>

class Absi;
class Enemy;
class Player;

// Stage 6_3: the intro on a full set of lives; an arena (the script's trigger area) that widens the
// camera and brings in the held-back enemy; turning the jump markers and 200 points when the companion
// first follows the player back.
class Level6_3 : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // The stage's cameras; only the first is steered.
    std::vector<engine::Ref<engine::Object>> cameraList;
    // Read by no operation.
    int currentCamera = 0;
    // The companion, found on the first frame.
    engine::Ref<Absi> bomb;
    engine::Ref<Player> player;
    // The first enemy of the scene on the first frame; held back until the arena is entered.
    engine::Ref<Enemy> allam;
    // The player is in the arena: wide camera.
    bool showBig = false;
    // allam has been released.
    bool allamStarted = false;
    // The companion's following has been rewarded.
    bool backAgain = false;

    static constexpr const char* introTrigger = "Level6_3_intro";
    static constexpr double introSeconds = 15;
    // The camera's lens outside and inside the arena.
    static constexpr float narrowLens = 7;
    static constexpr float wideLens = 17;
    // Points for the companion's first following.
    static constexpr int followPoints = 200;
    // The music played on every entry into the arena.
    static constexpr const char* arenaMusic = "5_4";

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

private:
    engine::Routine PlayIntro();
};
