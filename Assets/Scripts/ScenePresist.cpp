#include "Scripts/ScenePresist.hpp"

#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void ScenePresist::onCreated() {
    if (world().removeIfDuplicate(*this))
        return;
    startingSceneIndex = world().sceneIndex();
    world().surviveSceneLoads(object());
}

void ScenePresist::onFrame() {
    if (world().sceneIndex() != startingSceneIndex)
        world().remove(object());
}

ENGINE_REGISTER(ScenePresist) {}
