#include "Scripts/Levels/FindAbsi.hpp"

#include "Scripts/Absi.hpp"
#include "Scripts/LevelMusic.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void FindAbsi::onTriggerEnter(engine::Collider& other) {
    (void)other;
    // Two colliders of one object may enter in the same step: the zone acts once.
    if (object().removalPending())
        return;
    if (auto* music = world().find<LevelMusic>())
        music->PlayFindAbsi();
    if (auto* companion = world().find<Absi>())
        companion->Run();
    world().remove(object());
}

ENGINE_REGISTER(FindAbsi) {}
