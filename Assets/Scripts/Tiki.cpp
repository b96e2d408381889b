#include "Scripts/Tiki.hpp"

#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Registry.hpp"

#include <cmath>

void Tiki::onFirstFrame() {
    myRigidBody = object().get<engine::Rigidbody>();
    const engine::Vec3 p = transform().position();
    lastPos = {p.x, p.y};
}

void Tiki::onFrame() {
    if (!start || !myRigidBody)
        return;
    const bool facingRight = transform().localScale().x > 0;
    myRigidBody->setVelocity({facingRight ? moveSpeed : -moveSpeed, 0});
}

void Tiki::onTriggerExit(engine::Collider& other) {
    if (!other.isTrigger())
        return;
    const engine::Vec3 p = transform().position();
    if (std::abs(p.x - lastPos.x) <= minTurnTravel)
        return;
    lastPos = {p.x, p.y};
    const engine::Vec3 scale = transform().localScale();
    const bool movingRight = myRigidBody && myRigidBody->velocity().x >= 0;
    transform().setLocalScale({movingRight ? -std::abs(scale.x) : std::abs(scale.x), scale.y, 0});
}

ENGINE_REGISTER(Tiki) {}
