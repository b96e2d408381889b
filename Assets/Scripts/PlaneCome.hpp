#pragma once

#include "engine/core/Script.hpp"

namespace engine {
class Collider;
}

// A zone that announces a plane: whatever enters it makes the level music play the plane-arrival
// music. The landing strip removes it when the plane lands.
class PlaneCome : public engine::Script {
protected:
    void onTriggerEnter(engine::Collider& other) override;
};
