/*
 * Draws one status line per GUI pass, read afresh from the box, and nothing while the box or the
 * Gui service is absent.
 */
#include "Scripts/Sandbox/SandboxHud.hpp"

#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Gui.hpp"

#include <cstdio>

void SandboxHud::onGui() {
    auto* gui = world().service<engine::Gui>();
    if (!gui || !box)
        return;
    const engine::Vec3 p = box->transform().position();
    char line[96];
    std::snprintf(line, sizeof line, "Sandbox  x %.1f  y %.1f  jumps %d  speed %.1f", p.x, p.y, box->jumps,
                  box->speed);
    const auto& screen = world().screen();
    // Leaves 16 free on both sides: 768 wide on a screen of 800.
    gui->label({16, 12, static_cast<float>(screen.width) - 32, 32}, line);
}

ENGINE_REGISTER(SandboxHud) {
    t.field("box", &SandboxHud::box);
}
