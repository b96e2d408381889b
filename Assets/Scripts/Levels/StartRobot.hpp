#pragma once

#include "engine/core/Script.hpp"

namespace engine {
class Collider;
}

// A zone that switches the boy's robot look: when the player enters, his "Robot" animation flag is
// set (cleared with stop) and the zone goes. The companion entering it is removed instead, and the
// zone stays for the player.
class StartRobot : public engine::Script {
public:
    // This zone ends robot mode instead of starting it.
    bool stop = false;

protected:
    void onTriggerEnter(engine::Collider& other) override;
};
