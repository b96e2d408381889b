/*
 * Turns a pointer's screen position into the box's stick vector, measured from the rect's centre
 * in half-widths and capped at length 1.
 */
#include "Scripts/Sandbox/SandboxStick.hpp"

#include "engine/scene/Registry.hpp"
#include "engine/ui/UiRect.hpp"

void SandboxStick::steer(engine::Vec2 screen) {
    auto* rect = object().get<engine::UiRect>();
    if (!rect || !box)
        return;
    const engine::Rect r = rect->lastScreenRect();
    // At least 1, so a rect without width cannot cause a division by zero.
    const float radius = std::max(1.0f, r.width / 2);
    // Screen y grows downwards; the stick's up is the world's up.
    engine::Vec2 offset{(screen.x - (r.x + r.width / 2)) / radius,
                        ((r.y + r.height / 2) - screen.y) / radius};
    if (offset.length() > 1)
        offset = offset.normalized();
    box->stick = offset;
}

void SandboxStick::onPointerUp(const engine::PointerEvent&) {
    if (box)
        box->stick = {};
}

ENGINE_REGISTER(SandboxStick) {
    t.field("box", &SandboxStick::box);
}
