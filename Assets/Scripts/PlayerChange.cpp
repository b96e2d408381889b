/*
 * Writes the new form into the player's own components on touch, so the change outlasts the
 * pickup, which is removed last.
 */
#include "Scripts/PlayerChange.hpp"

#include "Scripts/Player.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Registry.hpp"

void PlayerChange::onFirstFrame() {
    if (auto* animator = object().get<engine::Animator>())
        animator->setBool("Robot", robot);
}

void PlayerChange::onTriggerEnter(engine::Collider& other) {
    // The player's body capsule and feet box may both enter in one step: the pickup is taken once.
    if (object().removalPending())
        return;
    // Searches upwards, so a collider on a child of the player counts too.
    Player* player = other.object().getInParent<Player>();
    if (!player)
        return;

    engine::Object& boy = player->object();
    auto* animator = boy.get<engine::Animator>();
    if (auto* mine = object().get<engine::Animator>(); mine && animator)
        animator->setAnimationSet(mine->animationSet());
    // A renderer on the player object itself is skipped, which leaves the scale of his body and
    // colliders untouched.
    if (auto* sprite = boy.getInChildren<engine::SpriteRenderer>(); sprite && &sprite->object() != &boy) {
        // Y and z come from the player, not the child: with him at (-2, 2, 1) and scaleX 1, the
        // child's local scale becomes (1, 2, 1).
        const engine::Vec3 scale = boy.transform().localScale();
        sprite->transform().setLocalScale({static_cast<float>(scaleX), scale.y, scale.z});
    }
    player->currentDieCount = 0;
    if (animator)
        animator->setBool("Robot", robot);
    // The removalPending check above relies on this to ignore the player's second collider.
    world().remove(object());
}

ENGINE_REGISTER(PlayerChange) {
    t.field("scaleX", &PlayerChange::scaleX);
    t.field("robot", &PlayerChange::robot);
}
