#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

#include <memory>

namespace engine {
class AnimationSet;
}
class Gravity_4_4;
class LastEnemy_4_4;
class Player;

// Stage 4_4: the intro on a full set of lives. With 4 or fewer coins left the last wave's zone comes
// into play and the jump markers (but those of enemies) turn round; entering the script's trigger
// area after that switches on the weightless last phase and the player's animations for it.
class Level4_4 : public engine::Script {
public:
    // The last phase has begun (the wave's zone is in play).
    bool startViegle = false;
    // The player's animations for the last phase (scene-set).
    std::shared_ptr<const engine::AnimationSet> ViegleAnimator;
    // Found on the first frame.
    engine::Ref<Player> player;
    // The last phase's zone object and the last wave, found and switched off on the first frame.
    engine::Ref<Gravity_4_4> gravity;
    engine::Ref<LastEnemy_4_4> lastEnemy;
    // The Gravity_4_4 object has been switched on.
    bool gravityStart = false;

    // The intro's animation trigger on the player, and how long he is held for it (seconds).
    static constexpr const char* introTrigger = "Level4_4_intro";
    static constexpr double introSeconds = 8;
    // The last phase begins with this many coins left, or fewer.
    static constexpr std::size_t lastPhaseCoins = 4;

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    engine::Routine PlayIntro();
};
