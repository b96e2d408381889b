#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

namespace engine {
class Rigidbody;
}

// An enemy of stage 4_2 that falls away: when a collision begins while its body touches a
// "VichelsDestroy" area, it stops, plays its fall and is removed 3 seconds later.
class Enemy_4_2 : public engine::Script {
public:
    // The enemy's own body, taken on the first frame.
    engine::Ref<engine::Rigidbody> myBody;
    // The fall has started.
    bool done = false;

    // The fall's animation trigger, and how long the fall shows before the enemy goes (seconds).
    static constexpr const char* fallTrigger = "Fall";
    static constexpr double fallSeconds = 3;

protected:
    void onFirstFrame() override;
    void onCollisionEnter(const engine::Collision& collision) override;

private:
    engine::Routine Fall();
};
