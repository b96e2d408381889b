/*
 * Puts the player at the start position by one of two paths, directly or at the end of the intro
 * routine, and removes the companion on a trigger exit.
 */
#include "Scripts/Levels/Level2_3.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Absi.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void Level2_3::onFirstFrame() {
    player = world().find<Player>();
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
    else
        placePlayer();
}

engine::Routine Level2_3::PlayIntro() {
    level_script::FreezeForIntro(player.get(), introTrigger);
    co_await level_script::WaitForIntro(player, introSeconds);
    level_script::ReleaseAfterIntro(player.get());
    // Placed after the release, so the intro plays where the scene put him.
    placePlayer();
}

void Level2_3::placePlayer() {
    if (player)
        player->transform().setPosition(startPosition);
}

void Level2_3::onTriggerExit(engine::Collider& other) {
    (void)other;
    // A second exit finds no companion once he is gone, and does nothing.
    if (Absi* absi = world().find<Absi>())
        world().remove(absi->object());
}

ENGINE_REGISTER(Level2_3) {}
