#pragma once

#include "Scripts/Levels/Countdown.hpp"
#include "engine/core/Script.hpp"

class Level7_5_Adnan;

// Stage 7_5's first leg: 45 seconds to reach Namiq (yellow below 20, red below 10, the boy killed at
// zero). Reaching him, at the script's trigger area, settles a bonus once (250 points with 10 seconds
// or more left, another 250 with 20 or more) and plays a 13-second scene with the boy held; then
// Adnan's leg begins and this script's object is removed.
class Level7_5 : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Found on the first frame and again at every count.
    engine::Ref<Player> player;
    // The second leg's script, on Adnan's object.
    engine::Ref<Level7_5_Adnan> Adnan;
    // Countdown display.
    engine::Ref<engine::Text> Timer;
    // Every cloud, found on the first frame.
    countdown::Clouds clouds;
    // Time of the first leg, seconds.
    static constexpr int TotalTime = 45;
    // Seconds left.
    int currentTime = TotalTime;
    // The countdown runs.
    bool startCount = false;
    // Namiq has been reached.
    bool done = false;
    // The bonus has been settled.
    bool finished = false;
    // Busy flag of the count routine.
    bool counting = false;

    // The intro's and Namiq's scene's animation triggers on the player, and how long each holds him.
    static constexpr const char* introTrigger = "Level7_5_intro";
    static constexpr double introSeconds = 22;
    static constexpr const char* namiqTrigger = "FindNamiq";
    static constexpr double namiqSeconds = 13;

    // Settles the first leg's bonus for the time left; later calls do nothing.
    void finish();

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    engine::Routine PlayIntro();
    engine::Routine PlayNamiq();
};
