#pragma once

// What the shooting stages share: the aimed projectile, where a volley's second shot starts, and the
// bonus for few forgiven deaths. Free functions the stage scripts call; not a base class.

#include "engine/core/Math.hpp"

#include <array>

namespace engine {
class Object;
class Template;
class World;
} // namespace engine
class GamePlay;

namespace shooting {

// The aiming rule of one maker, speeds in units per second: a target less than `near` above or below
// the shooter is shot level at `fast`; otherwise the shot flies at `slow` across and `rise` up or down.
struct Aim {
    float near;
    float fast;
    float slow;
    float rise;
};

// A copy of shot at spawn, no rotation, its picture facing from shooter to target (x scale +-1, y
// scale -1 when the target is above), its velocity by aim. Null when the template cannot be made.
engine::Object* FireAimed(engine::World& world, const engine::Template& shot, engine::Vec3 spawn,
                          engine::Vec3 shooter, engine::Vec3 target, const Aim& aim);

// A volley is one or two aimed shots from the same shooter at the same target, so they fly in
// parallel: the first spawned at the shooter, the second this far from it.
constexpr engine::Vec3 secondShotOffset{2, 2, 0};

// Points for the forgiven deaths of a stage (the player's currentDieCount): amounts[0] for at most 2,
// amounts[1] more for fewer than 2, amounts[2] more for none, each its own AddToScore.
void GiveDeathBonus(GamePlay& session, int dieCount, const std::array<int, 3>& amounts);

} // namespace shooting
