#pragma once

#include "Scripts/Levels/Countdown.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

#include <vector>

namespace engine {
class Object;
}

// Stage 7_3: 75 seconds (yellow below 20, red below 10) in which targets show two at a time for 5
// seconds and Namiq shoots the ones the boy finds (a found target stays shown). Every target hit ends
// the stage at once; at time up it ends with 500 points or more and the boy is killed with fewer.
class Level7_3 : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Stage time, seconds.
    static constexpr int LevelTime = 75;
    // Seconds left.
    int currentTime = LevelTime;
    // Countdown display.
    engine::Ref<engine::Text> Timer;
    // Found on the first frame.
    engine::Ref<Player> player;
    // The player's position on the first frame.
    engine::Vec3 firstPosition;
    // Every cloud, found on the first frame.
    countdown::Clouds clouds;
    // The targets, each with a Level7_3_Target; at most targetDraw of them can be drawn.
    std::vector<engine::Ref<engine::Object>> Targets;
    // Namiq, the shooter.
    engine::Ref<engine::Object> Namiq;
    // The countdown and the target cycles run.
    bool startCount = false;
    // Busy flag of the count routine; left set when time is up.
    bool counting = false;
    // Busy flag of the target routine.
    bool showing = false;

    // The intro's animation trigger on the player, and how long he is held for it (seconds).
    static constexpr const char* introTrigger = "Level7_3_intro";
    static constexpr double introSeconds = 8;
    // Points needed at time up; seconds each pair of targets shows; targets are drawn from indices
    // below targetDraw.
    static constexpr int neededScore = 500;
    static constexpr double showSeconds = 5;
    static constexpr int targetDraw = 16;

    // Ends the stage: the cycles stop, Namiq and the front clouds go, the shoot-out music plays.
    void DoExit();

protected:
    void onFirstFrame() override;
    void onFrame() override;

private:
    engine::Routine PlayIntro();
    engine::Routine ShowTarget();
    void timeUp();
};
