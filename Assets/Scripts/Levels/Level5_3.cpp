/*
 * Plays the stage's intro by finding the player and handing him to the shared intro routine, when
 * PlaysIntro allows it for the current GamePlay.
 */
#include "Scripts/Levels/Level5_3.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void Level5_3::onFirstFrame() {
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
}

engine::Routine Level5_3::PlayIntro() {
    return level_script::PlayIntro(world().find<Player>(), introTrigger, introSeconds);
}

ENGINE_REGISTER(Level5_3) {}
