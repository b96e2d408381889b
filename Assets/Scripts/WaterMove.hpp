#pragma once

#include "engine/core/Script.hpp"

// Rising and sinking water: moves moveRate units per second up, then down, turning when its travel
// counter reaches 150 or 0. The counter grows by moveRate per frame, so the turns are counted in
// frames: each half cycle lasts 150 / moveRate frames.
class WaterMove : public engine::Script {
public:
    // Speed of the rise and fall, units per second (and counter steps per frame).
    float moveRate = 0.2f;
    // +1 rising, -1 sinking.
    float direction = 1;
    // Travel counter.
    float step = 0;

    // The counter value at which the water turns to sink.
    static constexpr float turnStep = 150;

protected:
    void onFrame() override;
};
