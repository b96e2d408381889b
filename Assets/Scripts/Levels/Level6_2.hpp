#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

#include <memory>

namespace engine {
class Sprite;
class Text;
} // namespace engine
class Absi;
class Player;

// Stage 6_2, the flooded streets: the boy may swim for SwimTimer seconds in all. The allowance is
// shown and counted down only while he swims and is not climbing, turns red from 9 seconds on, is
// never refilled, and drowns him when it is used up. The companion's picture is hidden in the water
// and shown again on a ladder. The script's object takes lastPic when something first leaves its
// trigger area.
class Level6_2 : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Picture the script's object takes when something first leaves its trigger area.
    std::shared_ptr<const engine::Sprite> lastPic;
    // Swimming allowance, seconds.
    int SwimTimer = 60;
    // Seconds of swimming left; set from SwimTimer on the first frame.
    int _swimTimer = 0;
    // Display of _swimTimer, empty while the boy is out of the water.
    engine::Ref<engine::Text> txtSwimTimer;
    // Found on the first frame.
    engine::Ref<Player> player;
    // The companion, found on the first frame.
    engine::Ref<Absi> absi;
    // lastPic has been applied.
    bool done = false;
    // Busy flag of the count routine.
    bool counting = false;

    // The intro's animation trigger on the player, and how long he is held for it (seconds).
    static constexpr const char* introTrigger = "Level6_2_intro";
    static constexpr double introSeconds = 19;

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerExit(engine::Collider& other) override;

private:
    engine::Routine PlayIntro();
    // The swimming allowance ticks: one second off while he swims and does not climb.
    void Timer();
    bool swimming() const;
    // Shows or hides the companion's picture (his object's first child).
    void showCompanion(bool shown);
};
