#pragma once

#include "engine/core/Script.hpp"

// Keeps its object (and everything under it) alive while the same scene is loaded again, and removes
// it in the first frame another scene is active. At most one exists: the copy a reload brings in
// removes itself, while another scene's own copy replaces the one kept from before.
class ScenePresist : public engine::Script {
public:
    // Build index of the scene that was active when the object was kept.
    int startingSceneIndex = 0;

protected:
    void onCreated() override;
    void onFrame() override;
};
