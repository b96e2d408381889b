/*
 * Drives a running character whose x scale is the only record of its direction: a zone exit flips
 * the scale, and the next frame's velocity follows it.
 */
#include "Scripts/Tiki.hpp"

#include "Scripts/TurnAtZones.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Registry.hpp"

void Tiki::onFirstFrame() {
    myRigidBody = object().get<engine::Rigidbody>();
    lastPos = transform().position().xy();
}

void Tiki::onFrame() {
    if (!start || !myRigidBody)
        return;
    const bool facingRight = transform().localScale().x > 0;
    // Sets the vertical speed to 0 as well, every frame.
    myRigidBody->setVelocity({facingRight ? moveSpeed : -moveSpeed, 0});
}

void Tiki::onTriggerExit(engine::Collider& other) {
    if (other.isTrigger())
        turnAtZoneExit(transform(), myRigidBody.get(), lastPos, minTurnTravel);
}

ENGINE_REGISTER(Tiki) {}
