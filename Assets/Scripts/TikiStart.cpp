/*
 * Starts the runner once, then removes its own zone.
 */
#include "Scripts/TikiStart.hpp"

#include "Scripts/Tiki.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void TikiStart::onTriggerExit(engine::Collider& other) {
    (void)other;
    // Further exits may arrive while the removal is still pending; they are ignored.
    if (object().removalPending())
        return;
    if (auto* tiki = world().find<Tiki>())
        tiki->start = true;
    world().remove(object());
}

ENGINE_REGISTER(TikiStart) {}
