#pragma once

#include "engine/core/Script.hpp"

namespace engine {
class Collider;
}

// A zone that starts a scene animation: each time the living player enters it, the "Start" trigger of
// its own Animator is set. Other objects and a dead player change nothing.
class LevelEvent : public engine::Script {
protected:
    void onTriggerEnter(engine::Collider& other) override;
};
