/*
 * Plays the stage as a timed scene when PlaysIntro accepts the session, and otherwise does no more
 * than look up the player. The points go to the session before the exit is asked to end the stage.
 */
#include "Scripts/Levels/Level6_4.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void Level6_4::onFirstFrame() {
    player = world().find<Player>();
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
}

// The player is never released: the stage ends while he is still held.
engine::Routine Level6_4::PlayIntro() {
    level_script::FreezeForIntro(player.get(), "");
    co_await level_script::WaitForIntro(player, introSeconds);
    // Session and exit are looked up separately after the wait, so the lack of one does not hold
    // back the other.
    if (GamePlay* session = world().find<GamePlay>())
        session->AddToScore(scenePoints);
    if (LevelExit* exit = world().find<LevelExit>())
        exit->DoExit(false);
}

ENGINE_REGISTER(Level6_4) {}
