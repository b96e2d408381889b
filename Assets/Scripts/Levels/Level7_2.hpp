#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

namespace engine {
class Object;
class Text;
} // namespace engine
class Player;

// Stage 7_2: 60 seconds to reach the exit. The clock runs while the boy is alive, turns yellow
// below 30 and red below 20, and kills him at zero. Ending the stage settles a bonus for the time
// left, once: 100 points with 20 seconds or more, another 100 with 30 or more.
class Level7_2 : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Hidden during the intro.
    engine::Ref<engine::Object> fure1;
    // Hidden when the stage ends.
    engine::Ref<engine::Object> fure3;
    // Countdown display.
    engine::Ref<engine::Text> Timer;
    // Stage time, seconds.
    static constexpr int TotalTime = 60;
    // Seconds left.
    int currentTime = TotalTime;
    // Found on the first frame and again at every count.
    engine::Ref<Player> player;
    // The countdown runs.
    bool startCount = false;
    // The bonus has been settled.
    bool finished = false;
    // Busy flag of the count routine.
    bool counting = false;

    // The intro's animation trigger on the player, and how long he is held for it (seconds).
    static constexpr const char* introTrigger = "Level7_2_intro";
    static constexpr double introSeconds = 12;

    // Settles the time bonus when the stage ends; later calls do nothing.
    void finish();

protected:
    void onFirstFrame() override;
    void onFrame() override;

private:
    engine::Routine PlayIntro();
    // One second of the clock, while there is time left and the boy lives.
    void Count();
};
