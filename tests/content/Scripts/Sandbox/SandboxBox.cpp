/*
 * Drives a physics body from the stick, the axis and the keys, one velocity per physics step.
 * Jump() and ResetBox() are also registered as operations, so they can run outside that step and
 * must check for the body themselves.
 */
#include "Scripts/Sandbox/SandboxBox.hpp"

#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/Registry.hpp"

#include <nlohmann/json.hpp>

void SandboxBox::onFirstFrame() {
    start_ = transform().position();
}

void SandboxBox::onPhysicsStep() {
    auto* body = object().get<engine::Rigidbody>();
    if (!body)
        return;
    if (speedSlider)
        speed = speedSlider->value;
    float x = stick.x;
    if (auto* input = world().service<engine::Input>()) {
        // Stick and axis add up but never exceed full speed: 0.8 + 1 gives 1.
        x = engine::clamp(x + input->axis("Horizontal"), -1, 1);
        if (input->keyDown(engine::Key::space) || input->keyDown(engine::Key::up) ||
            input->keyDown(engine::Key::w))
            Jump();
    }
    // The vertical speed is read after Jump() may have set it, so a jump begun in this step is
    // kept.
    body->setVelocity({x * speed, body->velocity().y});
}

void SandboxBox::Jump() {
    auto* body = object().get<engine::Rigidbody>();
    if (!body || !body->touchesLayers(world().layers().mask({"Ground"})))
        return;
    body->setVelocity({body->velocity().x, jumpSpeed});
    ++jumps;
}

void SandboxBox::ResetBox() {
    // Clearing the velocity keeps a falling box from carrying its speed back to the start; the
    // jump count stays.
    if (auto* body = object().get<engine::Rigidbody>()) {
        body->setPosition(start_.xy());
        body->setVelocity({});
    }
}

void SandboxBox::onReport(nlohmann::json& report) {
    const engine::Vec3 p = transform().position();
    report["sandbox"] = {{"box", {p.x, p.y}}, {"jumps", jumps}, {"speed", speed}};
}

ENGINE_REGISTER(SandboxBox) {
    t.field("speed", &SandboxBox::speed);
    t.field("jumpSpeed", &SandboxBox::jumpSpeed);
    t.operation("Jump", &SandboxBox::Jump);
    t.field("speedSlider", &SandboxBox::speedSlider);
    t.operation("ResetBox", &SandboxBox::ResetBox);
}
