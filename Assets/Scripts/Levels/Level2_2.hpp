#pragma once

#include "engine/core/Script.hpp"

// Stage 2_2: a zone Namiq has to reach; his first arrival is worth 500 points.
class Level2_2 : public engine::Script {
public:
    // Namiq has reached the zone.
    bool done = false;

    // Points for Namiq's arrival.
    static constexpr int arrivalPoints = 500;

protected:
    void onTriggerEnter(engine::Collider& other) override;
};
