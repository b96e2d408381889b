#pragma once

#include "engine/core/Script.hpp"

namespace engine {
class Object;
}

// The grandfather of stage 1_2: he fires at the soldiers once their house is stomped, and his
// animation ends the scene by calling Finish. Expects an Animator and a BoxCollider on its object.
class Grandfather : public engine::Script {
public:
    // The grandfather's scene is over; the stage refuses revives from then on.
    bool Finished = false;

    // Plays the fire sound and the "Fire" animation.
    void Fire();
    // Called by the end of the grandfather's animation: his box collider goes off and Finished is set.
    void Finish();

    // The soldier-house rule of a killed enemy: when its name holds "soldierhouse" (any case) and a
    // Grandfather exists, every Enemy whose name holds it goes and the grandfather fires. True when the
    // rule applied; without a Grandfather nothing happens.
    static bool KillSoldierHouse(engine::Object& enemy);
};
