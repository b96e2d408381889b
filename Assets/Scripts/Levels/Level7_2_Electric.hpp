#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

namespace engine {
class Object;
}
class Enemy;

// Stage 7_2's electric zone: the first enemy that walks into its trigger area is watched, and once
// it is dead the barrier (back2) lets the boy through and plays "Fire", back2_1 goes, the zone
// removes itself and the enemy's body is removed 2 seconds later. Anything but an enemy is ignored.
class Level7_2_Electric : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // The barrier: an edge collider and an animator.
    engine::Ref<engine::Object> back2;
    engine::Ref<engine::Object> back2_1;
    // An enemy has been caught.
    bool done = false;

    // Seconds between looks at the caught enemy, and before its body is removed once dead.
    static constexpr double watchSeconds = 0.2;
    static constexpr double removeEnemySeconds = 2;

protected:
    void onTriggerEnter(engine::Collider& other) override;

private:
    engine::Routine isKilled(engine::Ref<Enemy> enemy);
    void openBarrier();
};
