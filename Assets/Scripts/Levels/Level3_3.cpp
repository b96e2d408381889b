/*
 * Adapts the player to carrying Lina. The colliders are widened on the first frame, whichever path
 * is taken, while the animation set is swapped at once or, with an intro, when its routine ends.
 */
#include "Scripts/Levels/Level3_3.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/AnimationSet.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/scene/Registry.hpp"

void Level3_3::onFirstFrame() {
    player = world().find<Player>();
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
    else
        takeLinaAnimations();
    // Checked only here because both paths above have to cope with a missing player themselves.
    if (!player)
        return;
    // Only the width is replaced; the height is read back from the collider and kept.
    if (auto* capsule = player->object().get<engine::CapsuleCollider>())
        capsule->setSize({capsuleWidth, capsule->size().y});
    if (auto* box = player->object().get<engine::BoxCollider>())
        box->setSize({boxWidth, box->size().y});
}

engine::Routine Level3_3::PlayIntro() {
    co_await level_script::PlayIntro(player, introTrigger, introSeconds);
    // The swap waits for the intro to end, so the intro is triggered on the player's own animation
    // set.
    takeLinaAnimations();
}

// A stage without the carrying set keeps the boy's own rather than losing every animation.
void Level3_3::takeLinaAnimations() {
    if (!player || !withLinaAnimator)
        return;
    if (auto* animator = player->object().get<engine::Animator>())
        animator->setAnimationSet(withLinaAnimator);
}

ENGINE_REGISTER(Level3_3) {
    t.field("withLinaAnimator", &Level3_3::withLinaAnimator);
}
