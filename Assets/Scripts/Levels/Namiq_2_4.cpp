/*
 * Runs a chase in two states split by startAnimation. Until the catch, each frame writes a new
 * leftward velocity; the player's first contact sets the flag, which stops those writes, and then
 * both bodies are made static. EndLevel is registered by name so that the end animation can call
 * it.
 */
#include "Scripts/Levels/Namiq_2_4.hpp"

#include "Scripts/LevelExit.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Registry.hpp"

namespace {

// The boy stops where he caught Namiq and cheers, in view: a static body takes no more hurt, and
// his script off reads no more input.
void holdCaughtPlayer(engine::Object& boy) {
    if (auto* body = boy.get<engine::Rigidbody>()) {
        body->setVelocity({0, 0});
        body->setBodyType(engine::BodyType::static_);
    }
    if (auto* player = boy.get<Player>())
        player->setEnabled(false);
    if (auto* animator = boy.get<engine::Animator>()) {
        animator->setBool("IsRunning", false);
        animator->setTrigger("KillQrsh");
    }
}

} // namespace

void Namiq_2_4::onFirstFrame() {
    object().setActive(false);
}

void Namiq_2_4::onFrame() {
    if (startAnimation)
        return;
    // A draw of 1 gives 3 units per second to the left, and one near 10 gives about 12.
    const float r = world().random().range(minJitter, maxJitter);
    if (auto* body = object().get<engine::Rigidbody>())
        body->setVelocity({-(r + baseSpeed), 0});
}

void Namiq_2_4::onTriggerEnter(engine::Collider& other) {
    if (startAnimation || !other.object().get<Player>())
        return;
    // Set at the catch so that a further contact returns at once and the end trigger is not fired
    // again.
    startAnimation = true;
    holdCaughtPlayer(other.object());
    if (auto* body = object().get<engine::Rigidbody>())
        body->setBodyType(engine::BodyType::static_);
    // Replaces whatever size or mirroring he had while running.
    transform().setLocalScale({1, 1, 0});
    if (auto* animator = object().get<engine::Animator>())
        animator->setTrigger("End");
}

void Namiq_2_4::EndLevel() {
    if (auto* exit = world().find<LevelExit>())
        exit->ShowCanvas();
}

ENGINE_REGISTER(Namiq_2_4) {
    t.operation("EndLevel", &Namiq_2_4::EndLevel);
}
