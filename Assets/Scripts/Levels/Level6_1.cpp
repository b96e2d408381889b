/*
 * Holds back one coin until an end scene has played. onFirstFrame picks the coin by its object's
 * name and switches it off; the first trigger entry starts PlayEnd, which freezes the player,
 * waits, releases him and then brings out the wave and the coin.
 */
#include "Scripts/Levels/Level6_1.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/CoinPickup.hpp"
#include "Scripts/Levels/LastEnemy_4_4.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void Level6_1::onFirstFrame() {
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
    // With several coins so named, the last one in the engine's order is held back.
    for (CoinPickup* coin : world().findAll<CoinPickup>())
        if (coin->object().name() == lastCoinName)
            LastCoin = coin;
    // Done after the loop, so that with several matches only the coin kept in LastCoin is switched
    // off and the others stay in play.
    if (LastCoin)
        LastCoin->object().setActive(false);
}

engine::Routine Level6_1::PlayIntro() {
    engine::Ref<Player> player = world().find<Player>();
    level_script::FreezeForIntro(player.get(), introTrigger);
    co_await level_script::WaitForIntro(player, introSeconds);
    level_script::ReleaseAfterIntro(player.get());
}

void Level6_1::onTriggerEnter(engine::Collider& other) {
    (void)other;
    if (end)
        return;
    // Set before the routine starts, so another collider entering during the 6 second wait cannot
    // start a second end scene.
    end = true;
    startRoutine(PlayEnd());
}

engine::Routine Level6_1::PlayEnd() {
    engine::Ref<Player> player = world().find<Player>();
    level_script::FreezeForIntro(player.get(), endTrigger);
    co_await engine::wait(endSeconds);
    level_script::ReleaseAfterIntro(player.get());
    if (auto* animator = object().get<engine::Animator>())
        animator->setTrigger("End");
    if (LastEnemy_4_4* wave = world().find<LastEnemy_4_4>())
        wave->ActivateEniemes();
    if (LastCoin)
        LastCoin->object().setActive(true);
}

ENGINE_REGISTER(Level6_1) {}
