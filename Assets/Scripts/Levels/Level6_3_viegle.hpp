#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

#include <memory>

namespace engine {
class AnimationSet;
}
class Player;

// Stage 6_3's viegle, Lina's prison: an enemy that enters its trigger area is taken in and the viegle
// bounces upward; the bomb makes it fall and bounce along the ground (200 points, 200 more with over
// 20 s left on the way-back timer). Touching it after the hit helps Lina: the player gets his last
// animations and the exit opens.
class Level6_3_viegle : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // The player's animations once Lina has been helped.
    std::shared_ptr<const engine::AnimationSet> lastPlayerAnimator;
    // Found on the first frame.
    engine::Ref<Player> player;
    // 1 waiting, 2 hit by an enemy, 3 hit by the bomb.
    int state = 1;
    bool linaHelped = false;
    // Current horizontal direction of the bounce.
    bool bounceRight = false;
    // Busy flag of the bounce routine.
    bool wait = false;

    static constexpr int hitPoints = 200;
    // The extra points for the hit, given while more than earlyHitSeconds were left on the timer.
    static constexpr int earlyHitPoints = 200;
    static constexpr int earlyHitSeconds = 20;
    // Seconds of each bounce direction.
    static constexpr double bounceSeconds = 3;
    // The music of the hit, and where in it the hit sits (seconds).
    static constexpr const char* hitMusic = "4_4";
    static constexpr int hitMusicSeconds = 47;

    // The test for helping Lina, run every frame after the hit.
    void HelpLina();

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    engine::Routine bounce();
    void setVelocity(float x, float y);
    void trigger(const char* name);
};
