#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

#include <memory>

namespace engine {
class AnimationSet;
}
class Player;

// Stage 3_3: the boy carries Lina. He takes the animations of carrying her (after the intro on a full
// set of lives, at once otherwise) and, from the first frame, colliders wide enough for the two.
class Level3_3 : public engine::Script {
public:
    // The player's animations while carrying Lina.
    std::shared_ptr<const engine::AnimationSet> withLinaAnimator;
    // The player, found on the first frame.
    engine::Ref<Player> player;

    // The intro's animation trigger on the player, and how long he is held for it (seconds).
    static constexpr const char* introTrigger = "Level3_3_intro";
    static constexpr double introSeconds = 8;
    // Widths of the player's body capsule and feet box while he carries her; heights stay.
    static constexpr float capsuleWidth = 1.9f;
    static constexpr float boxWidth = 1.7f;

protected:
    void onFirstFrame() override;

private:
    engine::Routine PlayIntro();
    void takeLinaAnimations();
};
