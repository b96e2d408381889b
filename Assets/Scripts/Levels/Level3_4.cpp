/*
 * Keeps the player found on the first frame and, when the session calls for the intro, passes him
 * to the shared intro routine.
 */
#include "Scripts/Levels/Level3_4.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void Level3_4::onFirstFrame() {
    player = world().find<Player>();
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(level_script::PlayIntro(player, introTrigger, introSeconds));
}

ENGINE_REGISTER(Level3_4) {}
