/*
 * Waits for a collision while the body touches the destroying layer, then freezes the body and
 * lets a routine play the fall and remove the object.
 */
#include "Scripts/Levels/Enemy_4_2.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/Registry.hpp"

void Enemy_4_2::onFirstFrame() {
    myBody = object().get<engine::Rigidbody>();
}

void Enemy_4_2::onCollisionEnter(const engine::Collision& collision) {
    (void)collision;
    if (done || !myBody || !myBody->touchesLayers(world().layers().mask({"VichelsDestroy"})))
        return;
    // Set before the routine starts, so further collisions during the fall change nothing.
    done = true;
    // A static body stays in place while the animation plays.
    myBody->setBodyType(engine::BodyType::static_);
    startRoutine(Fall());
}

engine::Routine Enemy_4_2::Fall() {
    if (auto* animator = object().get<engine::Animator>())
        animator->setTrigger(fallTrigger);
    co_await engine::wait(fallSeconds);
    world().remove(object());
}

ENGINE_REGISTER(Enemy_4_2) {}
