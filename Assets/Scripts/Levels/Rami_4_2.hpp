#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

namespace engine {
class Rigidbody;
}

// Rami in stage 4_2: once he has reached a "VichelsDestroy" area (seen when something enters his
// trigger area there), the jump markers turn round, the exit opens and he stays right under the
// swimming boy, carrying him. When the boy leaves the water Rami goes still and hidden, and Lina's
// object is switched off.
class Rami_4_2 : public engine::Script {
public:
    // Rami's own body, taken on the first frame.
    engine::Ref<engine::Rigidbody> myBody;
    // Rami has arrived at the marked area.
    bool done = false;
    // Rami follows the swimming player.
    bool folowPlayer = false;

    // Where Rami sits relative to the swimming player, units.
    static constexpr engine::Vec2 underPlayer{0, -4};

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
};
