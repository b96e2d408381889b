/*
 * Runs the second countdown and turns the player's arrival into the end of the stage. The clock
 * stands still until StartCount is called from outside. Arrival only asks the level exit to
 * finish; the bonus is settled by the listener on the exit's event, which is subscribed on the
 * first frame.
 */
#include "Scripts/Levels/Level7_5_Adnan.hpp"

#include "Scripts/LevelExit.hpp"
#include "Scripts/Levels/Countdown.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Graphic.hpp"

void Level7_5_Adnan::onFirstFrame() {
    player = world().find<Player>();
    clouds = countdown::FindClouds(world());
    if (LevelExit* exit = world().find<LevelExit>())
        exit->HasExit.subscribe([self = engine::Ref<Level7_5_Adnan>(this)] {
            // The exit may outlive this script, so the listener tests the handle before using it.
            if (self)
                self->OnExit();
        });
}

void Level7_5_Adnan::StartCount() {
    // currentTime is not reset here; the first call shows 45 because the field starts there.
    startCount = true;
    countdown::Show(Timer.get(), currentTime);
}

void Level7_5_Adnan::onFrame() {
    if (startCount)
        countdown::CountWhileAlive(*this, counting, currentTime, Timer, countdown::leg7_5, player);
}

void Level7_5_Adnan::onTriggerEnter(engine::Collider& other) {
    if (done || !other.object().get<Player>())
        return;
    // Marked before the exit is asked, so another entry cannot request it twice.
    done = true;
    if (LevelExit* exit = world().find<LevelExit>())
        exit->DoExit(false);
}

void Level7_5_Adnan::OnExit() {
    countdown::ShowClouds(clouds, false);
    finish();
}

void Level7_5_Adnan::finish() {
    if (finished)
        return;
    // Cleared first so that onFrame begins no further counts. With 12 seconds left the bonus is
    // 500 points, with 27 it is 1000.
    startCount = false;
    countdown::SettleBonus(world(), finished, countdown::bonus7_5Adnan, currentTime);
}

ENGINE_REGISTER(Level7_5_Adnan) {
    t.field("Timer", &Level7_5_Adnan::Timer);
    t.operation("StartCount", &Level7_5_Adnan::StartCount);
    t.operation("OnExit", &Level7_5_Adnan::OnExit);
    t.operation("finish", &Level7_5_Adnan::finish);
}
