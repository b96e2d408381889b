/*
 * Runs an automatic duel and watches for its end. On each frame onFrame starts both volley
 * routines, refreshes the tries display and checks whether an enemy still lives. Each routine
 * picks a target through ChooseEnemy, waits, and then fires two shots, so positions are those at
 * firing time while the choice is older. The cloud list is filled on the first frame, before the
 * intro or the ending can switch clouds on and off.
 */
#include "Scripts/Levels/Level7_1.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Levels/Level7_1_Cloud.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "engine/ui/Graphic.hpp"

#include <cmath>
#include <string>

ENGINE_REGISTER(Level7_1) {
    t.field("Tries", &Level7_1::Tries);
    t.field("playerProjectle", &Level7_1::playerProjectle);
    t.field("projectle", &Level7_1::projectle);
    t.field("enemyDistance", &Level7_1::enemyDistance);
    t.reading("Exit", &Level7_1::Exit);
}

void Level7_1::onFirstFrame() {
    if (auto* exit = world().find<LevelExit>())
        exit->CanExit = false;
    player = world().find<Player>();
    if (player) {
        const engine::Vec3 at = player->transform().position();
        firstPosition = {at.x, at.y, 0};
    }
    for (Level7_1_Cloud* cloud : world().findAll<Level7_1_Cloud>())
        clouds.emplace_back(cloud);
    if (level_script::PlaysIntro(world().find<GamePlay>())) {
        showForeClouds(false);
        startRoutine(PlayIntro());
    }
}

engine::Routine Level7_1::PlayIntro() {
    level_script::FreezeForIntro(player.get(), introTrigger);
    co_await level_script::WaitForIntro(player, introSeconds);
    level_script::ReleaseAfterIntro(player.get());
    // Switches on all the clouds, not just the fore ones hidden for the intro; those already
    // active are unaffected.
    for (const auto& cloud : clouds)
        if (cloud)
            cloud->object().setActive(true);
}

void Level7_1::onFrame() {
    const bool alive = player && player->IsAlive();
    if (alive)
        startRoutine(PlayerShoot());
    // With one death counted the display reads 3 - 1 = 2; while the boy is dead or missing it is
    // blank.
    if (Tries)
        Tries->text = alive ? std::to_string(tries - player->currentDieCount) : std::string();
    startRoutine(Shoot());
    if (Exit || !alive)
        return;
    // Killed enemies can still be in the world, so each one's state is tested rather than their
    // number. A scene without enemies counts as cleared at once.
    for (Enemy* enemy : world().findAll<Enemy>())
        if (!enemy->IsKilled())
            return;
    // Latched before the bonus and the exit request, so later frames return early and neither is
    // repeated.
    Exit = true;
    auto* exit = world().find<LevelExit>();
    if (exit)
        exit->CanExit = true;
    showForeClouds(false);
    if (auto* session = world().find<GamePlay>())
        shooting::GiveDeathBonus(*session, player->currentDieCount, deathBonus);
    if (exit)
        exit->DoExit(false);
}

Enemy* Level7_1::ChooseEnemy() const {
    if (!player)
        return nullptr;
    const engine::Vec3 him = player->transform().position();
    Enemy* chosen = nullptr;
    float chosenDx = 0;
    float chosenDy = 0;
    for (Enemy* enemy : world().findAll<Enemy>()) {
        if (enemy->IsKilled())
            continue;
        const engine::Vec3 at = enemy->transform().position();
        const float dx = std::abs(him.x - at.x);
        const float dy = std::abs(him.y - at.y);
        // Only the first candidate needs the range test, since a replacement is no farther on
        // either axis. With one at 10 across and 8 in height chosen, another at 12 and 1 is
        // refused for being farther across, while one at 9 and 5 takes its place. The result
        // therefore depends on the order in which enemies are found.
        const bool take =
            chosen ? dy < chosenDy && dx <= chosenDx : dx <= enemyDistance && dy <= enemyDistance;
        if (take) {
            chosen = enemy;
            chosenDx = dx;
            chosenDy = dy;
        }
    }
    return chosen;
}

engine::Routine Level7_1::Shoot() {
    if (!level_script::BeginGuarded(shooting))
        co_return;
    engine::Ref<Enemy> enemy = ChooseEnemy();
    // The wait also runs when no enemy was in range, so the next search comes 1.5 s later, not on
    // the next frame.
    co_await engine::wait(shootSeconds);
    if (enemy && !enemy->IsKilled()) {
        const engine::Vec3 from = enemy->transform().position();
        initProjectle(from, *enemy);
        // Before :: the name shooting means the namespace, because C++ lookup skips variables
        // there; the member of the same name is the busy flag.
        initProjectle(from + shooting::secondShotOffset, *enemy);
    }
    shooting = false;
}

engine::Routine Level7_1::PlayerShoot() {
    if (!level_script::BeginGuarded(playerShooting))
        co_return;
    engine::Ref<Enemy> enemy = ChooseEnemy();
    co_await engine::wait(playerShootSeconds);
    // Both references are tested again because either object may have gone during the wait.
    if (enemy && player) {
        const engine::Vec3 from = player->transform().position();
        initPlayerProjectle(from, *enemy);
        initPlayerProjectle(from + shooting::secondShotOffset, *enemy);
    }
    playerShooting = false;
}

void Level7_1::initProjectle(engine::Vec3 position, Enemy& enemy) {
    // The spawn point and the shooter's own position are passed separately, so the two shots of a
    // volley differ only in where they appear.
    if (projectle && player)
        shooting::FireAimed(world(), *projectle, position, enemy.transform().position(),
                            player->transform().position(), enemyAim);
}

void Level7_1::initPlayerProjectle(engine::Vec3 position, Enemy& enemy) {
    if (playerProjectle && player)
        shooting::FireAimed(world(), *playerProjectle, position, player->transform().position(),
                            enemy.transform().position(), playerAim);
}

void Level7_1::showForeClouds(bool on) {
    for (const auto& cloud : clouds)
        if (cloud && cloud->ForePlayer)
            cloud->object().setActive(on);
}
