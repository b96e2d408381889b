/*
 * Sets the companion's angry trigger on the first frame and, when the session calls for the intro,
 * runs a routine that freezes the player, waits and releases him.
 */
#include "Scripts/Levels/Level2_1.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Absi.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void Level2_1::onFirstFrame() {
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
    // Does not wait for the intro, which runs on in its routine.
    if (Absi* absi = world().find<Absi>())
        if (auto* animator = absi->object().get<engine::Animator>())
            animator->setTrigger("Angry");
}

engine::Routine Level2_1::PlayIntro() {
    // Held as a Ref because the player may be removed during the wait.
    engine::Ref<Player> player = world().find<Player>();
    level_script::FreezeForIntro(player.get(), introTrigger);
    co_await level_script::WaitForIntro(player, introSeconds);
    level_script::ReleaseAfterIntro(player.get());
}

ENGINE_REGISTER(Level2_1) {}
