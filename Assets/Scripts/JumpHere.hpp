#pragma once

#include "engine/core/Script.hpp"

// A bobbing jump marker: steps 0.25 units up and down, one step every 0.2 s.
class JumpHere : public engine::Script {
public:
    // The marker belongs to an enemy; the stage 4_4 escape leaves such markers alone.
    bool Enemy = false;
    // Height on the first frame; nothing reads it.
    float startY = 0;
    // Direction of the next step: down when set.
    bool up = false;
    // A step is in progress.
    bool started = false;

    // One step's height (units) and the wait before it (seconds).
    static constexpr float bobStep = 0.25f;
    static constexpr double bobSeconds = 0.2;

protected:
    void onFirstFrame() override;
    void onFrame() override;

private:
    engine::Routine Bob();
};
