#pragma once

#include "engine/core/Script.hpp"

namespace engine {
class Collider;
}

// The zone where the boy finds Lina: the first thing to enter gets the "FindLina" animation trigger,
// the find-Lina music plays and the zone goes 5 seconds later. It acts once.
class FindLina : public engine::Script {
public:
    // The zone has acted.
    bool done = false;

    // Seconds between acting and the zone's removal.
    static constexpr double removeSeconds = 5;

protected:
    void onTriggerEnter(engine::Collider& other) override;
};
