#pragma once

#include "Scripts/Levels/Shooting.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

#include <memory>

namespace engine {
class Template;
class Text;
} // namespace engine
class Enemy;
class Player;

// Stage 5_6 by the sea: the plane waits, switched off, until the last coin is taken; then the danger
// music plays and the plane fires 30 volleys at the boy, one every 1.5 s, under a countdown. A boy
// alive when the 30th volley has begun is put back at his start, gets the bonus for few deaths and
// the stage ends.
class Level5_6 : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // The plane's projectile.
    std::shared_ptr<const engine::Template> projectle;
    // The plane has been released.
    bool startEnemy = false;
    // Found on the first frame.
    engine::Ref<Player> player;
    // Countdown display.
    engine::Ref<engine::Text> Timer;
    // The first Enemy of the scene on the first frame: the plane.
    engine::Ref<Enemy> plane;
    // The player's position on the first frame (depth 0).
    engine::Vec3 firstPosition;
    // Number of volleys.
    static constexpr int MAX_SHOOTS = 30;
    // Volleys begun.
    int currentShoots = 0;
    // Countdown value.
    int currentTimer = 30;
    // Busy flag of the volley routine.
    bool shooting = false;
    // The stage end has been requested.
    bool Exit = false;

    static constexpr const char* introTrigger = "Level5_6_intro";
    static constexpr double introSeconds = 18;
    // Seconds from a volley's start to its shots.
    static constexpr double shootSeconds = 1.5;
    // The plane's aim at the boy.
    static constexpr shooting::Aim aim{1, 15, 5, 10};
    // Bonus for forgiven deaths: at most 2, fewer than 2, none.
    static constexpr std::array<int, 3> deathBonus{100, 200, 200};

    // ---- Operations ------------------------------------------------------------------------------
    // One shot from the plane at the boy, spawned at position.
    void initProjectle(engine::Vec3 position);
    // Guarded by shooting: counts the volley down, waits shootSeconds and fires it.
    engine::Routine Shoot();

protected:
    void onFirstFrame() override;
    void onFrame() override;

private:
    engine::Routine PlayIntro();
    void showTimer();
};
