#include "Scripts/ScenePresist.hpp"

#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void ScenePresist::onCreated() {
    // A copy kept from another scene leaves in this scene's first frame anyway: it must not make
    // this scene's own copy remove itself, or the scene would keep neither.
    for (ScenePresist* other : world().findAll<ScenePresist>())
        if (other != this && other->startingSceneIndex != world().sceneIndex())
            world().remove(other->object());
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
