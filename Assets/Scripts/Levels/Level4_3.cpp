/*
 * Holds back the first Enemy found until a frame finds no CoinPickup, then plays the danger music
 * and switches that enemy on. The startEnemy flag makes this happen once.
 */
#include "Scripts/Levels/Level4_3.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/CoinPickup.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/LevelMusic.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void Level4_3::onFirstFrame() {
    player = world().find<Player>();
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
    // The reference has to be taken before the switch-off, because onFrame can reach the enemy
    // only through it.
    plane = world().find<Enemy>();
    if (plane)
        plane->object().setActive(false);
}

engine::Routine Level4_3::PlayIntro() {
    return level_script::PlayIntro(player, introTrigger, introSeconds);
}

void Level4_3::onFrame() {
    if (startEnemy || world().find<CoinPickup>())
        return;
    startEnemy = true;
    if (auto* music = world().find<LevelMusic>())
        music->PlayDanger();
    if (plane)
        plane->object().setActive(true);
}

ENGINE_REGISTER(Level4_3) {}
