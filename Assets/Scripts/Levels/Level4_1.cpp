/*
 * Finds the player on the first frame, starts the intro if it is due, and sets his run trigger on
 * each entry into the area, using the same handle.
 */
#include "Scripts/Levels/Level4_1.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void Level4_1::onFirstFrame() {
    player = world().find<Player>();
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
}

engine::Routine Level4_1::PlayIntro() {
    // Not a coroutine itself: it returns the shared routine for startRoutine to run.
    return level_script::PlayIntro(player, introTrigger, introSeconds);
}

void Level4_1::onTriggerEnter(engine::Collider& other) {
    (void)other;
    if (player)
        if (auto* animator = player->object().get<engine::Animator>())
            animator->setTrigger(runTrigger);
}

ENGINE_REGISTER(Level4_1) {}
