/*
 * Connects the stage's clock to its start and its end. The clock is held back by startCount until
 * the intro is over, or released at once when there is none, and onFrame then calls Count on each
 * frame. The exit's HasExit event leads to finish, which stops the clock before the bonus is
 * worked out from the seconds left.
 */
#include "Scripts/Levels/Level7_2.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Levels/Countdown.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Graphic.hpp"

void Level7_2::onFirstFrame() {
    player = world().find<Player>();
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
    else
        startCount = true;
    countdown::Show(Timer.get(), currentTime);
    if (LevelExit* exit = world().find<LevelExit>())
        exit->HasExit.subscribe([self = engine::Ref<Level7_2>(this)] {
            // The handler holds a reference rather than a bare this, so an event that arrives
            // after this script is gone does nothing.
            if (self)
                self->finish();
        });
}

engine::Routine Level7_2::PlayIntro() {
    if (fure1)
        fure1->setActive(false);
    level_script::FreezeForIntro(player.get(), introTrigger);
    co_await level_script::WaitForIntro(player, introSeconds);
    level_script::ReleaseAfterIntro(player.get());
    if (fure1)
        fure1->setActive(true);
    // Set last, so the 12 seconds of the intro are not taken from the 60.
    startCount = true;
}

void Level7_2::onFrame() {
    if (startCount)
        Count();
}

void Level7_2::Count() {
    countdown::CountWhileAlive(*this, counting, currentTime, Timer, countdown::stage7_2, player);
}

void Level7_2::finish() {
    if (finished)
        return;
    startCount = false;
    if (fure3)
        fure3->setActive(false);
    // This method does not set finished itself; the flag is handed to SettleBonus, and the check
    // at the top relies on it being set there.
    countdown::SettleBonus(world(), finished, countdown::bonus7_2, currentTime);
}

ENGINE_REGISTER(Level7_2) {
    t.field("fure1", &Level7_2::fure1);
    t.field("fure3", &Level7_2::fure3);
    t.field("Timer", &Level7_2::Timer);
    t.operation("finish", &Level7_2::finish);
}
