/*
 * Sets the body's velocity anew every frame from the sign of the x scale; leaving a trigger passes
 * that transform to turnAtZoneExit, with the last turn position.
 */
#include "Scripts/EnemyPlane.hpp"

#include "Scripts/TurnAtZones.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Registry.hpp"

ENGINE_REGISTER(EnemyPlane) {
    t.field("moveSpeed", &EnemyPlane::moveSpeed);
    t.field("moveSpeedVertical", &EnemyPlane::moveSpeedVertical);
}

void EnemyPlane::onFirstFrame() {
    myRigidBody = object().get<engine::Rigidbody>();
    lastPos = transform().position().xy();
}

void EnemyPlane::onFrame() {
    if (!myRigidBody)
        return;
    // With the default speeds this gives (12, -2), otherwise (-12, 2): the same slope flown
    // backwards.
    if (transform().localScale().x > 0)
        myRigidBody->setVelocity({moveSpeed, -moveSpeedVertical});
    else
        myRigidBody->setVelocity({-moveSpeed, moveSpeedVertical});
}

void EnemyPlane::onTriggerExit(engine::Collider&) {
    turnAtZoneExit(transform(), myRigidBody.get(), lastPos, turnTravel);
}
