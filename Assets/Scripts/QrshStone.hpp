#pragma once

#include "engine/core/Script.hpp"

// A stone that puts whatever animated thing walks into its area (the enemy Qrsh) into an idle pose,
// flag "IdleQrsh", and switches off the jump marker among its children; leaving the area ends the pose.
class QrshStone : public engine::Script {
protected:
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
};
