/*
 * Treats all collisions alike, whatever touched the plane: a further contact sends the trigger and
 * sets the velocity again, and the plane leaves even when no player is found.
 */
#include "Scripts/EnemyPlaneEscape.hpp"

#include "Scripts/Player.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Registry.hpp"

ENGINE_REGISTER(EnemyPlaneEscape) {}

void EnemyPlaneEscape::onCollisionEnter(const engine::Collision&) {
    if (Player* player = world().find<Player>())
        if (auto* animator = player->object().get<engine::Animator>())
            animator->setTrigger("OnPlane");
    if (auto* body = object().get<engine::Rigidbody>())
        body->setVelocity(escapeVelocity);
}
