#pragma once

#include "Scripts/Levels/Shooting.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

#include <memory>
#include <vector>

namespace engine {
class Template;
class Text;
} // namespace engine
class Enemy;
class Level7_1_Cloud;
class Player;

// Stage 7_1, the volcano shoot-out: the boy and the enemies fire at each other by themselves, each
// side at the enemy in range nearest in height. The exit stays closed while any enemy lives; the
// first frame with the boy alive and every enemy dead gives the bonus for few deaths and ends the
// stage. Clouds drawn in front of the boy are hidden during the intro and at the end.
class Level7_1 : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Shows the boy's remaining tries.
    engine::Ref<engine::Text> Tries;
    // The boy's projectile and the enemies'.
    std::shared_ptr<const engine::Template> playerProjectle;
    std::shared_ptr<const engine::Template> projectle;
    // Not used by this stage.
    bool startEnemy = false;
    // Found on the first frame.
    engine::Ref<Player> player;
    // The boy's position on the first frame; not read afterwards.
    engine::Vec3 firstPosition;
    // Busy flags of the enemies' and the boy's volley routines.
    bool shooting = false;
    bool playerShooting = false;
    // Every cloud of the scene, found on the first frame.
    std::vector<engine::Ref<Level7_1_Cloud>> clouds;
    // The stage end has been requested.
    bool Exit = false;
    // Shooting range on each axis, units.
    float enemyDistance = 30;

    static constexpr const char* introTrigger = "Level7_1_intro";
    static constexpr double introSeconds = 16;
    // Seconds from choosing an enemy to the volley, for the enemies and for the boy.
    static constexpr double shootSeconds = 1.5;
    static constexpr double playerShootSeconds = 0.9;
    // An enemy's aim at the boy, and the boy's at an enemy.
    static constexpr shooting::Aim enemyAim{2, 20, 8, 15};
    static constexpr shooting::Aim playerAim{2, 15, 5, 10};
    // Tries shown: this many less the forgiven deaths.
    static constexpr int tries = 3;
    // Bonus for forgiven deaths: at most 2, fewer than 2, none.
    static constexpr std::array<int, 3> deathBonus{100, 100, 100};

    // ---- Operations ------------------------------------------------------------------------------
    // One shot from enemy at the boy, spawned at position.
    void initProjectle(engine::Vec3 position, Enemy& enemy);
    // One shot from the boy at enemy, spawned at position.
    void initPlayerProjectle(engine::Vec3 position, Enemy& enemy);
    // The living enemy in range (enemyDistance on each axis) to shoot at: the first found, replaced by
    // a later one nearer in height and not farther across. Null when none is in range.
    Enemy* ChooseEnemy() const;
    // Guarded by shooting: the chosen enemy fires a volley 1.5 s later, unless it is dead or gone.
    engine::Routine Shoot();
    // Guarded by playerShooting: the boy fires a volley 0.9 s later at the chosen enemy, if it still
    // exists (it may have been killed meanwhile).
    engine::Routine PlayerShoot();

protected:
    void onFirstFrame() override;
    void onFrame() override;

private:
    engine::Routine PlayIntro();
    void showForeClouds(bool on);
};
