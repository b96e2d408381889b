/*
 * Moves its object a fixed distance each physics step along its own rotation; at 90 degrees it
 * goes straight up.
 */
#include "Scripts/Levels/Scroll.hpp"

#include "engine/core/Math.hpp"
#include "engine/scene/Registry.hpp"

#include <cmath>

void Scroll::onPhysicsStep() {
    const float radians = transform().rotation() * engine::degToRad;
    const engine::Vec3 p = transform().position();
    transform().setPosition(
        {p.x + stepDistance * std::cos(radians), p.y + stepDistance * std::sin(radians), p.z});
}

ENGINE_REGISTER(Scroll) {}
