#pragma once

#include "Scripts/Levels/Countdown.hpp"
#include "engine/core/Script.hpp"

// Stage 7_5's second leg, on Adnan's object: once StartCount is called, 45 seconds to reach Adnan
// (yellow below 20, red below 10, the boy killed at zero). Reaching him ends the stage; the stage's
// end hides the clouds and settles a bonus once: 500 points with 10 seconds or more left, another
// 500 with 20 or more.
class Level7_5_Adnan : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Countdown display.
    engine::Ref<engine::Text> Timer;
    // Found on the first frame and again at every count.
    engine::Ref<Player> player;
    // Every cloud, found on the first frame.
    countdown::Clouds clouds;
    // Time of the leg, seconds.
    static constexpr int TotalTime = 45;
    // Seconds left.
    int currentTime = TotalTime;
    // The countdown runs.
    bool startCount = false;
    // Adnan has been reached.
    bool done = false;
    // The bonus has been settled.
    bool finished = false;
    // Busy flag of the count routine.
    bool counting = false;

    // Starts the leg's clock at its full time.
    void StartCount();
    // Run when the stage ends: hides the clouds and settles the bonus.
    void OnExit();
    // Settles the bonus for the time left; later calls do nothing.
    void finish();

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
};
