#pragma once

#include "engine/core/Script.hpp"

namespace engine {
class Collider;
}

// The zone where the boy finds Absi: when anything enters, the find-Absi music plays, the companion
// starts his scripted run and the zone goes.
class FindAbsi : public engine::Script {
protected:
    void onTriggerEnter(engine::Collider& other) override;
};
