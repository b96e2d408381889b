/*
 * Times the player's run to the trigger area and hands over to the second leg. The clock starts at
 * once or after the intro, and each frame offers the count routine a chance to run while
 * startCount is set. Entering the area settles the bonus, plays the held scene, wakes Adnan's
 * object, starts its clock and removes this one.
 */
#include "Scripts/Levels/Level7_5.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Levels/Level7_5_Adnan.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Graphic.hpp"

void Level7_5::onFirstFrame() {
    player = world().find<Player>();
    // Kept inactive until the scene with Namiq has played.
    if (Adnan)
        Adnan->object().setActive(false);
    clouds = countdown::FindClouds(world());
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
    else
        startCount = true;
    countdown::Show(Timer.get(), currentTime);
}

engine::Routine Level7_5::PlayIntro() {
    countdown::ShowClouds(clouds, false);
    level_script::FreezeForIntro(player.get(), introTrigger);
    co_await level_script::WaitForIntro(player, introSeconds);
    level_script::ReleaseAfterIntro(player.get());
    countdown::ShowClouds(clouds, true);
    // Set last, so the 22 seconds of the intro are not taken from the 45.
    startCount = true;
}

void Level7_5::onFrame() {
    if (startCount)
        countdown::CountWhileAlive(*this, counting, currentTime, Timer, countdown::leg7_5, player);
}

void Level7_5::onTriggerEnter(engine::Collider& other) {
    if (done || !other.object().get<Player>())
        return;
    // Set before the routine starts, so a second entry during the 13-second scene cannot start it
    // again.
    done = true;
    startRoutine(PlayNamiq());
}

// Removing the script's own object at the end ends its routines with it.
engine::Routine Level7_5::PlayNamiq() {
    countdown::ShowClouds(clouds, false);
    // Settled before the scene, which stops the clock and fixes the bonus at the arrival time: 12
    // seconds left gives 250 points, 27 gives 500.
    finish();
    engine::Ref<Player> boy = world().find<Player>();
    level_script::FreezeForIntro(boy.get(), namiqTrigger);
    co_await engine::wait(namiqSeconds);
    level_script::ReleaseAfterIntro(boy.get());
    countdown::ShowClouds(clouds, true);
    if (Adnan) {
        Adnan->object().setActive(true);
        Adnan->StartCount();
    }
    world().remove(object());
}

void Level7_5::finish() {
    if (finished)
        return;
    startCount = false;
    // No code in this class sets finished, so the once-only rule rests on SettleBonus marking it.
    countdown::SettleBonus(world(), finished, countdown::bonus7_5Namiq, currentTime);
}

ENGINE_REGISTER(Level7_5) {
    t.field("Adnan", &Level7_5::Adnan);
    t.field("Timer", &Level7_5::Timer);
    t.operation("finish", &Level7_5::finish);
}
