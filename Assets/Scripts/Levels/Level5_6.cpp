/*
 * Runs a shooting encounter in three stages, told apart by startEnemy, currentShoots and Exit.
 * onFrame first waits for the coins to run out, then starts Shoot on each frame until 30 volleys
 * have begun, then ends the stage once for a living player. The busy flag inside Shoot, not
 * onFrame, sets the pace of the volleys.
 */
#include "Scripts/Levels/Level5_6.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/CoinPickup.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/LevelMusic.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "engine/ui/Graphic.hpp"

#include <string>

ENGINE_REGISTER(Level5_6) {
    t.field("projectle", &Level5_6::projectle);
    t.field("Timer", &Level5_6::Timer);
    t.reading("startEnemy", &Level5_6::startEnemy);
    t.reading("currentShoots", &Level5_6::currentShoots);
    t.reading("Exit", &Level5_6::Exit);
}

void Level5_6::onFirstFrame() {
    if (Timer)
        Timer->text.clear();
    currentTimer = 30;
    player = world().find<Player>();
    if (player) {
        const engine::Vec3 at = player->transform().position();
        firstPosition = {at.x, at.y, 0};
    }
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
    plane = world().find<Enemy>();
    if (plane)
        plane->object().setActive(false);
}

engine::Routine Level5_6::PlayIntro() {
    return level_script::PlayIntro(player, introTrigger, introSeconds);
}

void Level5_6::onFrame() {
    if (!startEnemy) {
        if (world().find<CoinPickup>())
            return;
        startEnemy = true;
        if (auto* music = world().find<LevelMusic>())
            music->PlayDanger();
        if (plane)
            plane->object().setActive(true);
        return;
    }
    // Reached on every frame, also while a volley is under way; the shooting flag makes the extra
    // routines do nothing, so currentShoots rises once per volley and not once per frame.
    if (currentShoots < MAX_SHOOTS) {
        startRoutine(Shoot());
        return;
    }
    // A dead player leaves Exit false, so the end is asked for again on later frames and can still
    // come once IsAlive holds.
    if (Exit || !player || !player->IsAlive())
        return;
    Exit = true;
    if (auto* session = world().find<GamePlay>())
        shooting::GiveDeathBonus(*session, player->currentDieCount, deathBonus);
    player->transform().setPosition(firstPosition);
    if (auto* exit = world().find<LevelExit>())
        exit->DoExit(false);
}

engine::Routine Level5_6::Shoot() {
    return level_script::GuardedRoutine(
        shooting, shootSeconds,
        [this] {
            ++currentShoots;
            // Shown before the decrement: the first volley begins at 30 and shows 29 when it
            // fires, the 30th begins at 1 and fires at 0.
            showTimer();
            --currentTimer;
        },
        [this] {
            showTimer();
            // A plane removed during the encounter fires nothing.
            if (plane) {
                initProjectle(plane->transform().position());
                // Before :: the name shooting means the namespace, although the class has a bool
                // of that name; lookup there skips variables.
                initProjectle(plane->transform().position() + shooting::secondShotOffset);
            }
        });
}

void Level5_6::initProjectle(engine::Vec3 position) {
    if (projectle && plane && player)
        shooting::FireAimed(world(), *projectle, position, plane->transform().position(),
                            player->transform().position(), aim);
}

void Level5_6::showTimer() {
    if (Timer)
        Timer->text = std::to_string(currentTimer);
}
