#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

#include <memory>

namespace engine {
class AnimationSet;
}
class LastEnemy_4_4;
class Player;

// Stage 5_4, the escape: once every enemy in play is dead the last wave comes into play, the exit
// opens and the jump markers point back the way the boy came; the first collider to cross the
// script's trigger area after that puts him into the escape animations (and hides the script's own
// picture). The intro plays in the escape animations too.
class Level5_4 : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // The escape phase has begun.
    bool startEscape = false;
    // The boy's animations for the escape and the intro (scene-set).
    std::shared_ptr<const engine::AnimationSet> EscapeAnimator;
    // The player, found on the first frame.
    engine::Ref<Player> player;
    // The boy's own animations, saved on the first frame and put back at the end of the intro.
    std::shared_ptr<const engine::AnimationSet> PlayerAnimator;
    // The last wave, found and switched off on the first frame.
    engine::Ref<LastEnemy_4_4> lastEnemy;
    // The escape animations have been applied.
    bool escapeStarted = false;

    // The intro's animation trigger on the player, and how long he is held for it (seconds).
    static constexpr const char* introTrigger = "Level5_4_intro";
    static constexpr double introSeconds = 8.5;

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

private:
    engine::Routine PlayIntro();
    // Gives the player an animation set; a missing one leaves him his own.
    void setPlayerAnimations(const std::shared_ptr<const engine::AnimationSet>& set);
    void startEscapeAnimations();
};
