#pragma once

#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

namespace engine {
struct Collision;
}

// A plane that carries the player away: when anything collides with it, the player (found in the
// scene) gets the animation trigger "OnPlane" and the plane flies off up and to the right. Expects a
// Rigidbody on its object.
class EnemyPlaneEscape : public engine::Script {
public:
    // The velocity it flies off with, units per second.
    static constexpr engine::Vec2 escapeVelocity{5, 1};

protected:
    void onCollisionEnter(const engine::Collision& collision) override;
};
