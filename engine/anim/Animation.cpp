/*
 * Offers itself as the world's Animation service while it lives, and advances animators once a
 * frame from a list of handles.
 */
#include "engine/anim/Animation.hpp"

#include "engine/anim/Animator.hpp"

namespace engine {

Animation::Animation(World& world) : world_(world) {
    world_.setService<Animation>(this);
}

Animation::~Animation() {
    // Another Animation may have registered since, and its registration must stay.
    if (world_.service<Animation>() == this)
        world_.setService<Animation>(nullptr);
}

void Animation::lateFrame() {
    const double seconds = world_.time().deltaTime;
    batch_.clear();
    for (Animator* a : world_.findAll<Animator>())
        batch_.emplace_back(a);
    animated_ = 0;
    for (const Ref<Animator>& ref : batch_)
        if (Animator* a = ref.get(); a && a->activeAndEnabled()) {
            a->advance(seconds);
            ++animated_;
        }
}

} // namespace engine
