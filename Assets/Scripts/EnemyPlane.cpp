#include "Scripts/EnemyPlane.hpp"

#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Registry.hpp"

#include <cmath>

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
    if (transform().localScale().x > 0)
        myRigidBody->setVelocity({moveSpeed, -moveSpeedVertical});
    else
        myRigidBody->setVelocity({-moveSpeed, moveSpeedVertical});
}

void EnemyPlane::onTriggerExit(engine::Collider&) {
    const engine::Vec2 here = transform().position().xy();
    // Two zones side by side would otherwise turn the plane twice, back the way it was going.
    if (std::fabs(here.x - lastPos.x) <= turnTravel)
        return;
    lastPos = here;
    const engine::Vec3 s = transform().localScale();
    const float width = std::fabs(s.x);
    const float vx = myRigidBody ? myRigidBody->velocity().x : 0;
    transform().setLocalScale({vx >= 0 ? -width : width, s.y, 0});
}
