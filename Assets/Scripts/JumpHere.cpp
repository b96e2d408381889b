/*
 * Moves an object up and down in alternate steps; onFrame starts Bob again whenever the last step
 * has finished.
 */
#include "Scripts/JumpHere.hpp"

#include "engine/scene/Registry.hpp"

void JumpHere::onFirstFrame() {
    startY = transform().position().y;
}

void JumpHere::onFrame() {
    if (!started)
        startRoutine(Bob());
}

engine::Routine JumpHere::Bob() {
    started = true;
    co_await engine::wait(bobSeconds);
    // Read after the wait, so movement made meanwhile is kept.
    const engine::Vec3 p = transform().position();
    transform().setPosition({p.x, p.y + (up ? -bobStep : bobStep), p.z});
    up = !up;
    started = false;
}

ENGINE_REGISTER(JumpHere) {
    t.field("Enemy", &JumpHere::Enemy);
}
