#include "Scripts/QrshStone.hpp"

#include "Scripts/JumpHere.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Registry.hpp"

namespace {

// The object that entered: the one carrying the collider's body (an enemy's collider may sit on a
// child), else the collider's own object.
engine::Object& entering(engine::Collider& other) {
    if (engine::Rigidbody* body = other.attachedRigidbody())
        return body->object();
    return other.object();
}

} // namespace

void QrshStone::onTriggerEnter(engine::Collider& other) {
    auto* animator = entering(other).get<engine::Animator>();
    if (!animator)
        return;
    animator->setBool("IdleQrsh", true);
    for (engine::Object* child : transform().children())
        if (auto* marker = child->getInChildren<JumpHere>(true)) {
            marker->object().setActive(false);
            break;
        }
}

void QrshStone::onTriggerExit(engine::Collider& other) {
    if (auto* animator = entering(other).get<engine::Animator>())
        animator->setBool("IdleQrsh", false);
}

ENGINE_REGISTER(QrshStone) {}
