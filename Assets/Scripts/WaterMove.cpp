/*
 * Moves the object by elapsed time but counts its turns by frames.
 */
#include "Scripts/WaterMove.hpp"

#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void WaterMove::onFrame() {
    const float a = moveRate * direction;
    step += a;
    const engine::Vec3 p = transform().position();
    transform().setPosition({p.x, p.y + a * world().time().deltaTime, p.z});
    // Between the two limits the direction keeps its last value.
    if (step >= turnStep)
        direction = -1;
    else if (step <= 0)
        direction = 1;
}

ENGINE_REGISTER(WaterMove) {
    t.field("moveRate", &WaterMove::moveRate);
}
