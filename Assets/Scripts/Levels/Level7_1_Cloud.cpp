/*
 * Keeps a cloud circulating: the drift velocity is set again on each frame, and contact with the
 * destroy layer moves the body back to its start.
 */
#include "Scripts/Levels/Level7_1_Cloud.hpp"

#include "engine/core/World.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/Registry.hpp"

ENGINE_REGISTER(Level7_1_Cloud) {
    t.field("ForePlayer", &Level7_1_Cloud::ForePlayer);
    t.field("speedX", &Level7_1_Cloud::speedX);
    t.field("speedY", &Level7_1_Cloud::speedY);
    t.field("RestartPos", &Level7_1_Cloud::RestartPos);
}

void Level7_1_Cloud::onFirstFrame() {
    myRigidBody = object().get<engine::Rigidbody>();
    const engine::Vec3 at = transform().position();
    firstPos = {at.x, at.y, 0};
}

void Level7_1_Cloud::onFrame() {
    if (myRigidBody)
        myRigidBody->setVelocity({speedX, speedY});
}

void Level7_1_Cloud::onTriggerEnter(engine::Collider&) {
    // The collider that entered is not examined; the body is asked whether it touches the layer,
    // so other contacts leave the cloud where it is.
    if (!myRigidBody || !myRigidBody->touchesLayers(world().layers().mask({"VichelsDestroy"})))
        return;
    // Without a restart marker the cloud comes back at its own first height.
    const float height = RestartPos ? RestartPos->transform().position().y : firstPos.y;
    // Only the position is changed, as onFrame goes on supplying the drift.
    myRigidBody->setPosition({firstPos.x, height});
}
