/*
 * Ties a barrier to the death of one enemy: the trigger picks the enemy, a polling routine waits
 * for its death, and openBarrier then clears the way.
 */
#include "Scripts/Levels/Level7_2_Electric.hpp"

#include "Scripts/Enemy.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/EdgeCollider.hpp"
#include "engine/scene/Registry.hpp"

void Level7_2_Electric::onTriggerEnter(engine::Collider& other) {
    if (done)
        return;
    Enemy* enemy = other.object().get<Enemy>();
    if (!enemy)
        return;
    // Set before the watch starts, so a second enemy entering does not start another one.
    done = true;
    startRoutine(isKilled(enemy));
}

// A watch that loses its enemy ends: the barrier stays shut.
engine::Routine Level7_2_Electric::isKilled(engine::Ref<Enemy> enemy) {
    // An enemy that is already dead on entry skips the loop, and the barrier opens without a wait.
    while (enemy && !enemy->IsKilled())
        co_await engine::wait(watchSeconds);
    if (!enemy)
        co_return;
    openBarrier();
    world().remove(enemy->object(), removeEnemySeconds);
    // Comes last because the routine belongs to this object; the barrier and the body's delayed
    // removal are arranged by then.
    world().remove(object());
}

void Level7_2_Electric::openBarrier() {
    // Handled ahead of the back2 check, so it is hidden even when no barrier is set.
    if (back2_1)
        back2_1->setActive(false);
    if (!back2)
        return;
    if (auto* edge = back2->get<engine::EdgeCollider>())
        edge->setEnabled(false);
    if (auto* animator = back2->get<engine::Animator>())
        animator->setTrigger("Fire");
}

ENGINE_REGISTER(Level7_2_Electric) {
    t.field("back2", &Level7_2_Electric::back2);
    t.field("back2_1", &Level7_2_Electric::back2_1);
}
