/*
 * Finds the player on the first frame and, if the intro is due, starts the shared routine with
 * this stage's trigger and duration.
 */
#include "Scripts/Levels/Level4_2.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void Level4_2::onFirstFrame() {
    player = world().find<Player>();
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
}

engine::Routine Level4_2::PlayIntro() {
    // Passes the shared routine on without awaiting it.
    return level_script::PlayIntro(player, introTrigger, introSeconds);
}

ENGINE_REGISTER(Level4_2) {}
