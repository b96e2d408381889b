/*
 * Moves the stage through two one-way steps, each latched by its own flag. onFrame counts coins
 * and sets startViegle; only then can onTriggerEnter set gravityStart, so a collider that enters
 * earlier changes nothing. The objects switched on by the two steps are the ones that onFirstFrame
 * found and switched off.
 */
#include "Scripts/Levels/Level4_4.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/CoinPickup.hpp"
#include "Scripts/Levels/Gravity_4_4.hpp"
#include "Scripts/Levels/LastEnemy_4_4.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/AnimationSet.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Registry.hpp"

void Level4_4::onFirstFrame() {
    player = world().find<Player>();
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
    gravity = world().find<Gravity_4_4>();
    lastEnemy = world().find<LastEnemy_4_4>();
    if (gravity)
        gravity->object().setActive(false);
    if (lastEnemy)
        lastEnemy->object().setActive(false);
}

engine::Routine Level4_4::PlayIntro() {
    return level_script::PlayIntro(player, introTrigger, introSeconds);
}

void Level4_4::onFrame() {
    // The threshold itself counts as reached: 5 coins left return here, 4 go on. The flag is
    // tested first, so the scene is no longer searched for coins once the phase has begun.
    if (startViegle || world().findAll<CoinPickup>().size() > lastPhaseCoins)
        return;
    startViegle = true;
    if (lastEnemy)
        lastEnemy->object().setActive(true);
    level_script::ReverseJumpMarkers(world(), true);
}

void Level4_4::onTriggerEnter(engine::Collider& other) {
    (void)other;
    if (!startViegle || gravityStart)
        return;
    gravityStart = true;
    if (gravity)
        gravity->object().setActive(true);
    if (auto* picture = object().get<engine::SpriteRenderer>())
        picture->setEnabled(false);
    // A stage without the last phase's set keeps the boy's own rather than losing every animation.
    if (player && ViegleAnimator)
        if (auto* animator = player->object().get<engine::Animator>())
            animator->setAnimationSet(ViegleAnimator);
}

ENGINE_REGISTER(Level4_4) {
    t.field("ViegleAnimator", &Level4_4::ViegleAnimator);
}
