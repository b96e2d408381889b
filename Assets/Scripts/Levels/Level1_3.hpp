#pragma once

#include "engine/core/Script.hpp"

// Stage 1_3: the script's own object swings one degree per step between -20 degrees and maxRotation.
// After 300 steps, or as soon as the session holds 3 stars, time is up: the swing gets twice as fast
// and wider, the object blinks red for the rest of the stage, and a stage passed with at least one
// star loses its failure notice (the LeveFailed object).
class Level1_3 : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // The time-out phase has begun.
    bool finish = false;
    // Seconds per swing step.
    float delay = 0.08f;
    // Upper swing limit, degrees.
    int maxRotation = 45;
    // The angle is increasing.
    bool down = true;
    // Current angle, degrees.
    int currentRotate = 0;
    // A swing step is in progress.
    bool done = false;
    // Swing steps taken.
    int currentTime = 0;

    // Steps before time is up; the lower swing limit (degrees); the time-out's step and limit.
    static constexpr int timeLimitSteps = 300;
    static constexpr int minRotation = -20;
    static constexpr float timeOutDelay = 0.04f;
    static constexpr int timeOutMaxRotation = 180;
    // Seconds of each half of the time-out blink.
    static constexpr double blinkSeconds = 0.5;

protected:
    void onFrame() override;

private:
    // One swing step.
    engine::Routine Rotate();
    // The red blink of the time-out phase; runs for the rest of the stage.
    engine::Routine TimeOut();
};
