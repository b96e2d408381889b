#pragma once

#include <cstdint>

namespace engine {

// The frame loop's clock. Game time is scaled by timeScale; unscaled time is real (or fixed) time.
struct Time {
    // Game seconds of the current frame, or the fixed step inside physics-step hooks.
    float deltaTime = 0;
    // Real seconds of the current frame.
    float unscaledDeltaTime = 0;
    // Game seconds of one physics step.
    float fixedDeltaTime = 0.02f;
    // Speed of game time; 0 stands the game still while unscaled waits go on.
    float timeScale = 1;
    // Game time at the start of this frame, seconds since the world began.
    double time = 0;
    // Real time at the start of this frame.
    double unscaledTime = 0;
    // Game time of the current physics step.
    double fixedTime = 0;
    // Frames begun so far; the first frame is 1.
    std::uint64_t frameCount = 0;
    // Physics steps taken in the current frame.
    int stepsThisFrame = 0;
    // Fraction of a physics step that game time is past the last step: for drawing bodies between steps.
    float stepBlend = 0;
};

} // namespace engine
