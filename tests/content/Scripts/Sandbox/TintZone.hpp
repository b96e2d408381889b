#pragma once

#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

// A trigger area that tints whatever sprite enters it, and gives the colour back when it leaves.
class TintZone : public engine::Script {
public:
    engine::Color tint{1, 0.4f, 0.3f, 1};

protected:
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
};
