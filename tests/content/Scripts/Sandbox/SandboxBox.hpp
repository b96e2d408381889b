#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"
#include "engine/ui/Slider.hpp"

// The sandbox's box: runs with the horizontal axis or the on-screen stick, jumps when on the ground.
class SandboxBox : public engine::Script {
public:
    float speed = 4;                         // metres per second at full deflection
    float jumpSpeed = 6;                     // metres per second upwards
    engine::Ref<engine::Slider> speedSlider; // when set, its value is the running speed
    engine::Vec2 stick;                      // the on-screen stick's deflection, -1..1 each way
    int jumps = 0;

    // Jumps if the box stands on the ground.
    void Jump();
    // Puts the box back where it started.
    void ResetBox();
    void onReport(nlohmann::json& report) override;

protected:
    void onFirstFrame() override;
    void onPhysicsStep() override;

private:
    engine::Vec3 start_;
};
