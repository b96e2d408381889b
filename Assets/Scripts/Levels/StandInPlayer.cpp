/*
 * Moves a dynamic body from the input axes on physics steps and adds its position and active state
 * to the report.
 */
#include "Scripts/Levels/StandInPlayer.hpp"

#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/Registry.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

void StandInPlayer::onPhysicsStep() {
    auto* body = object().get<engine::Rigidbody>();
    auto* input = world().service<engine::Input>();
    if (!body || !input || body->bodyType() != engine::BodyType::dynamic)
        return;
    engine::Vec2 velocity = body->velocity();
    velocity.x = input->axis("Horizontal") * runSpeed;
    // Contact alone is not enough: just after takeoff the body may still touch the ground, but its
    // speed of about jumpSpeed fails the 0.5 limit, so a held Jump does not fire again.
    const bool grounded =
        body->touchesLayers(world().layers().mask({"Ground"})) && std::abs(velocity.y) < 0.5f;
    if (grounded && input->axis("Jump") > 0)
        velocity.y = jumpSpeed;
    body->setVelocity(velocity);
}

void StandInPlayer::onReport(nlohmann::json& report) {
    const engine::Vec3 p = transform().position();
    report["player"] = {{"position", {p.x, p.y}}, {"active", object().activeInHierarchy()}};
}

ENGINE_REGISTER(StandInPlayer) {
    t.field("runSpeed", &StandInPlayer::runSpeed);
    t.field("jumpSpeed", &StandInPlayer::jumpSpeed);
}
