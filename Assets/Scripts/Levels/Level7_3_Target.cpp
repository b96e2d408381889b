/*
 * Reacts to what enters the target's trigger area. The player's entry marks the target found,
 * raises a flag on his animator and starts a guarded shot routine; any other collider counts as a
 * hit, once. The shot runs as its own coroutine, which spawns the projectile at Namiq and corrects
 * its velocity until it is gone or exactly on the target's point. Finding and hitting are kept in
 * separate flags, so leaving the area undoes neither.
 */
#include "Scripts/Levels/Level7_3_Target.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/CoinPickup.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/scene/SceneLibrary.hpp"

ENGINE_REGISTER(Level7_3_Target) {
    t.field("playerProjectle", &Level7_3_Target::playerProjectle);
    t.field("Namiq", &Level7_3_Target::Namiq);
    t.field("coinPickUpSFX", &Level7_3_Target::coinPickUpSFX);
    t.field("Killed", &Level7_3_Target::Killed);
    t.field("Deticted", &Level7_3_Target::Deticted);
    t.field("firingSpeed", &Level7_3_Target::firingSpeed);
}

void Level7_3_Target::onFirstFrame() {
    player = world().find<Player>();
}

void Level7_3_Target::onTriggerEnter(engine::Collider& other) {
    if (other.object().getInParent<Player>()) {
        Deticted = true;
        setDeticting(true);
        startRoutine(PlayerShoot());
        // Returning here keeps the player's own collider from being scored as a hit.
        return;
    }
    // Two colliders entering in one step would both arrive before the collider is off.
    if (Killed)
        return;
    Killed = true;
    CoinPickup::PlayPickUpSound(world(), coinPickUpSFX);
    if (auto* session = world().find<GamePlay>())
        session->AddToScore(hitScore);
    if (auto* capsule = object().get<engine::CapsuleCollider>())
        capsule->setEnabled(false);
    if (auto* animator = object().get<engine::Animator>())
        animator->setTrigger("Fire");
}

void Level7_3_Target::onTriggerExit(engine::Collider& other) {
    // Only the animator flag is lowered; Deticted stays set, since the stage keeps a found target
    // visible.
    if (other.object().getInParent<Player>())
        setDeticting(false);
}

void Level7_3_Target::setDeticting(bool on) {
    if (player)
        if (auto* animator = player->object().get<engine::Animator>())
            animator->setBool("Deticting", on);
}

engine::Routine Level7_3_Target::PlayerShoot() {
    // The steering is started as a separate routine, so the one-second pause does not wait for the
    // shot to arrive. Both points are taken now and stay fixed during the flight.
    return level_script::GuardedRoutine(playerShooting, shotSeconds, [this] {
        if (Namiq)
            startRoutine(initPlayerProjectle(Namiq->transform().position(), transform().position()));
    });
}

engine::Routine Level7_3_Target::initPlayerProjectle(engine::Vec3 position, engine::Vec3 enemy) {
    if (!playerProjectle)
        co_return;
    const engine::Vec3 from = Namiq ? Namiq->transform().position() : position;
    engine::Ref<engine::Object> shot = world().scenes().instantiate(*playerProjectle, position);
    if (!shot)
        co_return;
    // Mirrors the sprite toward the target: from x 2 to x 5 gives an x scale of 1, the reverse
    // gives -1. Equal heights take the 2 branch.
    shot->transform().setLocalScale({enemy.x > from.x ? 1.0f : -1.0f, enemy.y > from.y ? -2.0f : 2.0f, 0});
    engine::Ref<engine::Rigidbody> body = shot->get<engine::Rigidbody>();

    // Each correction waits first and then sets one axis, keeping the other.
    const auto at = [&] { return shot->transform().position(); };
    const auto steer = [&](bool horizontal, float speed) {
        // Other code may have removed the shot during the wait before this call, so both handles
        // are tested again.
        if (!shot || !body)
            return;
        engine::Vec2 v = body->velocity();
        (horizontal ? v.x : v.y) = speed;
        body->setVelocity(v);
    };
    // While the shot is off the point, at least one branch below waits, so the loop yields on each
    // such pass. At 25 units per second an axis covers 2.5 units in one 0.1-second wait.
    while (shot && !(at().x == enemy.x && at().y == enemy.y)) {
        if (shot && at().x > enemy.x) {
            co_await engine::wait(steerSeconds);
            steer(true, -firingSpeed);
        }
        if (shot && at().x < enemy.x) {
            co_await engine::wait(steerSeconds);
            steer(true, firingSpeed);
        }
        if (shot && at().y < enemy.y) {
            co_await engine::wait(steerSeconds);
            steer(false, firingSpeed);
        }
        if (shot && at().y > enemy.y) {
            co_await engine::wait(steerSeconds);
            steer(false, -firingSpeed);
        }
    }
}
