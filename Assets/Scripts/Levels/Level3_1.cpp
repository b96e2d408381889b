/*
 * On the first frame asks whether the intro is due and, if so, hands the player and the intro's
 * timing to the shared routine.
 */
#include "Scripts/Levels/Level3_1.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void Level3_1::onFirstFrame() {
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(level_script::PlayIntro(world().find<Player>(), introTrigger, introSeconds));
}

ENGINE_REGISTER(Level3_1) {}
