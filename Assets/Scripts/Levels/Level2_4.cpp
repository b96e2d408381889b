#include "Scripts/Levels/Level2_4.hpp"

#include "Scripts/Player.hpp"
#include "engine/anim/AnimationSet.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

void Level2_4::onFirstFrame() {
    // A stage without the companion's set keeps the boy's own rather than losing every animation.
    if (!absiAnimator)
        return;
    if (Player* player = world().find<Player>())
        if (auto* animator = player->object().get<engine::Animator>())
            animator->setAnimationSet(absiAnimator);
}

ENGINE_REGISTER(Level2_4) {
    t.field("absiAnimator", &Level2_4::absiAnimator);
}
