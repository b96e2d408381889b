/*
 * Helpers that keep no state: one builds a projectile, turns its picture and gives it a velocity,
 * the other adds score for few forgiven deaths.
 */
#include "Scripts/Levels/Shooting.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/SceneLibrary.hpp"

#include <cmath>

namespace shooting {

engine::Object* FireAimed(engine::World& world, const engine::Template& shot, engine::Vec3 spawn,
                          engine::Vec3 shooter, engine::Vec3 target, const Aim& aim) {
    engine::Object* copy = world.scenes().instantiate(shot, {spawn.x, spawn.y, 0});
    if (!copy)
        return nullptr;
    const float d = target.x > shooter.x ? 1.0f : -1.0f;
    const bool above = target.y > shooter.y;
    copy->transform().setLocalScale({d, above ? -1.0f : 1.0f, 0});
    engine::Vec2 velocity{d * aim.slow, above ? aim.rise : -aim.rise};
    // Replaces the slanted velocity chosen above: with near 1, a target 0.9 higher gets a level
    // shot, one exactly 1 higher does not.
    if (std::abs(target.y - shooter.y) < aim.near)
        velocity = {d * aim.fast, 0};
    if (auto* body = copy->get<engine::Rigidbody>())
        body->setVelocity(velocity);
    return copy;
}

void GiveDeathBonus(GamePlay& session, int dieCount, const std::array<int, 3>& amounts) {
    // The tests add up: with amounts {100, 50, 25}, a dieCount of 0 earns 175, 1 earns 150, 2
    // earns 100.
    if (dieCount <= 2)
        session.AddToScore(amounts[0]);
    if (dieCount < 2)
        session.AddToScore(amounts[1]);
    if (dieCount <= 0)
        session.AddToScore(amounts[2]);
}

} // namespace shooting
