#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

namespace engine {
class Text;
}
class Absi;
class Level6_3_viegle;

// Stage 6_3's way back, on a solid object: the first bump starts a 60-second timer and lets the
// companion follow the player once he touches it; a bump while the companion follows stops the timer,
// and the companion then flies as a bomb to the viegle. When the timer runs out the player dies.
class Level6_3_back : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Length of the timer, seconds.
    int KillTimer = 60;
    // Seconds left; set from KillTimer on the first frame.
    int _killTimer = 0;
    // The timer's display.
    engine::Ref<engine::Text> Timer;
    // The companion and the viegle, found on the first frame.
    engine::Ref<Absi> bomb;
    engine::Ref<Level6_3_viegle> viegle;
    // The timer runs.
    bool startCount = false;
    // The companion has been brought back.
    bool done = false;
    // The jump markers have been turned by this script.
    bool back = false;
    // Busy flag of the timer routine.
    bool counting = false;
    // Speed of the flying bomb on each axis, units per second.
    float firingSpeed = 5;
    // Busy flag of the bomb routine.
    bool firing = false;

    // Seconds left from which the display is red.
    static constexpr int redFrom = 9;
    // Seconds between the bomb's course corrections.
    static constexpr double steerSeconds = 0.1;

    int GetTimer() const { return _killTimer; }

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onCollisionEnter(const engine::Collision& collision) override;

private:
    engine::Routine killTimeCounter();
    engine::Routine Fire();
    void showTimer(bool show);
    // Sets the bomb's body velocity on one axis and keeps the other; nothing once the bomb is gone.
    void steer(bool horizontal, float speed);
};
