#pragma once

#include "engine/core/Script.hpp"

namespace engine {
class Collider;
class Object;
} // namespace engine

// A projectile's end of life: stage scripts make missiles from templates and give them their
// velocity; this script only removes them. A missile lives about TimeOut seconds, and vanishes 0.3 s
// after it has come out of an obstacle (other missiles, drifting clouds and, with `player` set, the
// player do not count as obstacles).
class Missle : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Lifetime in whole seconds; 0 or less: no lifetime limit.
    int TimeOut = 0;
    // Seconds counted so far.
    int currentTime = 0;
    // The missile survives leaving the player's collider (one fired from inside him).
    bool player = false;
    // The missile has been removed by its lifetime.
    bool done = false;
    // A one-second count is in progress.
    bool counting = false;

    // Seconds between coming out of an obstacle and vanishing.
    static constexpr double leaveSeconds = 0.3;

protected:
    void onFrame() override;
    void onTriggerExit(engine::Collider& other) override;

private:
    engine::Routine CountSecond();
    // Objects a missile passes through without vanishing.
    bool passesThrough(const engine::Object& other) const;
};
