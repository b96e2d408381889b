/*
 * Steers the arena's camera, its held-back enemy and the reward for the companion. The trigger
 * callbacks set showBig, and onFrame turns that flag into a lens size and, the first time,
 * switches allam on. A separate latch, backAgain, covers the jump markers and the points once the
 * companion is seen following.
 */
#include "Scripts/Levels/Level6_3.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Absi.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/LevelMusic.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/scene/Registry.hpp"

void Level6_3::onFirstFrame() {
    player = world().find<Player>();
    allam = world().find<Enemy>();
    if (allam)
        allam->object().setActive(false);
    bomb = world().find<Absi>();
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
}

engine::Routine Level6_3::PlayIntro() {
    return level_script::PlayIntro(player, introTrigger, introSeconds);
}

void Level6_3::onFrame() {
    // Chosen afresh each frame and written to the first camera below, so a lens size set elsewhere
    // is overwritten by the next call: 7 outside the arena, 17 while showBig holds.
    float lens = narrowLens;
    if (showBig) {
        if (!allamStarted) {
            allamStarted = true;
            if (allam)
                allam->object().setActive(true);
        }
        lens = wideLens;
    }
    if (!cameraList.empty() && cameraList[0])
        if (auto* camera = cameraList[0]->get<engine::Camera>())
            camera->lensSize = lens;

    if (!backAgain && bomb && bomb->isFolowPlayer()) {
        backAgain = true;
        level_script::ReverseJumpMarkers(world());
        if (GamePlay* session = world().find<GamePlay>())
            session->AddToScore(followPoints);
    }
}

void Level6_3::onTriggerEnter(engine::Collider& other) {
    (void)other;
    showBig = true;
    if (LevelMusic* music = world().find<LevelMusic>())
        music->PlayLevelMusic(arenaMusic);
}

// Once the exit is open the camera stays wide.
void Level6_3::onTriggerExit(engine::Collider& other) {
    (void)other;
    LevelExit* exit = world().find<LevelExit>();
    // With no LevelExit in the world showBig also stays true, so the camera remains wide.
    if (exit && !exit->CanExit)
        showBig = false;
}

ENGINE_REGISTER(Level6_3) {
    t.field("cameraList", &Level6_3::cameraList);
    t.field("showBig", &Level6_3::showBig);
}
