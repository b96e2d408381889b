#pragma once

#include "Scripts/Sandbox/SandboxBox.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

// Draws the sandbox's status line in the GUI pass.
class SandboxHud : public engine::Script {
public:
    engine::Ref<SandboxBox> box;

protected:
    void onGui() override;
};
