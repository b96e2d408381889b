/*
 * Sets off the object's Animator when a living player enters the trigger; the player is looked for
 * from the entering collider's object upwards.
 */
#include "Scripts/LevelEvent.hpp"

#include "Scripts/Player.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/scene/Registry.hpp"

void LevelEvent::onTriggerEnter(engine::Collider& other) {
    const Player* player = other.object().getInParent<Player>();
    if (!player || !player->IsAlive())
        return;
    if (auto* animator = object().get<engine::Animator>())
        animator->setTrigger("Start");
}

ENGINE_REGISTER(LevelEvent) {}
