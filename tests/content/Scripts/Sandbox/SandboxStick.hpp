#pragma once

#include "Scripts/Sandbox/SandboxBox.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"
#include "engine/ui/PointerTarget.hpp"

// A touch stick on the sandbox's canvas: the finger's offset from the stick's centre, up to its
// radius, steers the box; letting go centres it.
class SandboxStick : public engine::Script, public engine::PointerTarget {
public:
    engine::Ref<SandboxBox> box;

    void onPointerDown(const engine::PointerEvent& event) override { steer(event.position); }
    void onDrag(const engine::PointerEvent& event) override { steer(event.position); }
    void onPointerUp(const engine::PointerEvent& event) override;

private:
    void steer(engine::Vec2 screen);
};
