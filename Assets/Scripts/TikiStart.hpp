#pragma once

#include "engine/core/Script.hpp"

namespace engine {
class Collider;
}

// The zone that releases Tiki: when anything leaves it, the first Tiki of the scene starts running and
// the zone goes.
class TikiStart : public engine::Script {
protected:
    void onTriggerExit(engine::Collider& other) override;
};
