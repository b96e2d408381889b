#include "Scripts/ScenePresist.hpp"

#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void ScenePresist::onCreated() {
    // The first one in creation order stays (the kept one, when a reload brought this copy along);
    // any later one removes itself.
    for (ScenePresist* other : world().findAll<ScenePresist>()) {
        if (other->object().removalPending())
            continue;
        if (other != this) {
            world().remove(object());
            return;
        }
        break;
    }
    startingSceneIndex = world().sceneIndex();
    world().surviveSceneLoads(object());
}

void ScenePresist::onFrame() {
    if (world().sceneIndex() != startingSceneIndex)
        world().remove(object());
}

ENGINE_REGISTER(ScenePresist) {}
