/*
 * Switches the stage into its escape phase once no Enemy found in the world is still unkilled, and
 * swaps the player's animation set for it. onFrame sets startEscape; after that both trigger
 * callbacks lead to startEscapeAnimations, which acts once. PlayerAnimator, saved on the first
 * frame, lets the intro borrow the escape set and put the player's own back.
 */
#include "Scripts/Levels/Level5_4.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Levels/LastEnemy_4_4.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/AnimationSet.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Registry.hpp"

#include <algorithm>

void Level5_4::onFirstFrame() {
    player = world().find<Player>();
    lastEnemy = world().find<LastEnemy_4_4>();
    if (lastEnemy)
        lastEnemy->object().setActive(false);
    // Saved before PlayIntro starts, because the intro replaces the set; saved later, the escape
    // set could be put back as his own.
    if (player)
        if (auto* animator = player->object().get<engine::Animator>())
            PlayerAnimator = animator->animationSet();
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
}

engine::Routine Level5_4::PlayIntro() {
    setPlayerAnimations(EscapeAnimator);
    level_script::FreezeForIntro(player.get(), introTrigger);
    co_await level_script::WaitForIntro(player, introSeconds);
    setPlayerAnimations(PlayerAnimator);
    level_script::ReleaseAfterIntro(player.get());
}

// Enemies of the switched-off last wave are not found, so they do not hold the escape back; one
// that needs several stomps counts until its last.
void Level5_4::onFrame() {
    if (startEscape)
        return;
    const auto enemies = world().findAll<Enemy>();
    // With no enemies at all any_of is false, so the escape starts at once; a single unkilled
    // enemy is enough to wait.
    if (std::any_of(enemies.begin(), enemies.end(), [](Enemy* e) { return !e->IsKilled(); }))
        return;
    startEscape = true;
    if (lastEnemy)
        lastEnemy->object().setActive(true);
    if (LevelExit* exit = world().find<LevelExit>())
        exit->CanExit = true;
    level_script::ReverseJumpMarkers(world());
}

void Level5_4::onTriggerEnter(engine::Collider& other) {
    (void)other;
    startEscapeAnimations();
}

void Level5_4::onTriggerExit(engine::Collider& other) {
    (void)other;
    startEscapeAnimations();
}

// Entering and leaving both come here, so a collider already inside the area when the escape
// begins still sets it off on its way out.
void Level5_4::startEscapeAnimations() {
    if (!startEscape || escapeStarted)
        return;
    escapeStarted = true;
    if (auto* picture = object().get<engine::SpriteRenderer>())
        picture->setEnabled(false);
    setPlayerAnimations(EscapeAnimator);
}

void Level5_4::setPlayerAnimations(const std::shared_ptr<const engine::AnimationSet>& set) {
    if (!set || !player)
        return;
    if (auto* animator = player->object().get<engine::Animator>())
        animator->setAnimationSet(set);
}

ENGINE_REGISTER(Level5_4) {
    t.field("EscapeAnimator", &Level5_4::EscapeAnimator);
}
