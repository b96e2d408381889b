#pragma once

#include "engine/core/Script.hpp"

#include <string>

// Plays the endless stage for whole-game runs and its soak benchmark. It outlives scene loads: on its
// first frame it loads `stage`, then every physics step it holds right and jumps where the island
// ground ahead needs it (at an edge, before a step up, over a walker close ahead), until the level
// session holds `stopAtStars` stars; from then on it walks off an island's edge into the void. It takes
// every revive offered before that and declines the one after.
//
// `immortal` (the soak): every contact is forgiven and a fall puts the boy back on the course, so
// one run can last as long as the benchmark wants.
class IslandRunner : public engine::Script {
public:
    // The scene to play.
    std::string stage = "Level 8_1";
    // Stars at which the runner stops jumping.
    int stopAtStars = 3;
    // Forgive every contact and catch every fall.
    bool immortal = false;

    // Distance before an edge at which a jump starts, and before a step up.
    static constexpr float edgeMargin = 0.7f;
    static constexpr float stepMargin = 1.6f;
    // Seconds from take-off to coming down on an enemy's head: an enemy that the run closes on
    // within this time is jumped.
    static constexpr float stompSeconds = 0.6f;
    // How far a jump at a full run carries the boy, from take-off to landing at the same height.
    static constexpr float jumpLength = 5.8f;
    // Nearer than this, an enemy ahead is too close to jump: the runner steps back.
    static constexpr float backOffDistance = 2;
    // Once done: how far past an edge there must be no other ground, and the walk off it (a
    // fraction of the run), slow enough to fall straight down.
    static constexpr float dropReach = 0.7f;
    static constexpr float dropWalk = 0.1f;
    // Below the lowest ground of the course by this much, an immortal boy is put back on it.
    static constexpr float catchDepth = 6;

protected:
    void onFirstFrame() override;
    void onPhysicsStep() override;

private:
    // The walk toward or off an edge into the void (a Horizontal axis value); 0 while not doing so.
    float drop_ = 0;
};
