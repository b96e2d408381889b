#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/World.hpp"

#include <cstddef>
#include <vector>

namespace engine {

class Animator;

// The frame's animation step (frame step 7): advances every active, enabled Animator by the frame's
// game time, in creation order. Also a service (world.service<Animation>()) for the developer overlay.
class Animation : public System {
public:
    explicit Animation(World& world);
    ~Animation() override;

    void lateFrame() override;
    // Animators advanced in the last animation step.
    std::size_t animatedLastFrame() const { return animated_; }

private:
    World& world_;
    std::vector<Ref<Animator>> batch_; // reused each frame; events may remove animators mid-step
    std::size_t animated_ = 0;
};

} // namespace engine
