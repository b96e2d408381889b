/*
 * Counts stage clocks down one second per routine, settles time bonuses once and switches clouds
 * on or off. The calling script owns the busy flag and the seconds, and Tick keeps references to
 * both across its wait, so they must outlive it.
 */
#include "Scripts/Levels/Countdown.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Levels/Level7_1_Cloud.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Graphic.hpp"

#include <string>

namespace countdown {

void Show(engine::Text* display, int seconds) {
    if (display)
        display->text = std::to_string(seconds);
}

void Colour(engine::Text* display, const Clock& clock, int seconds) {
    if (!display)
        return;
    // Red goes first because its range lies inside yellow's: with steps 30 and 20, 25 seconds
    // gives yellow and 19 gives red.
    if (seconds < clock.redBelow)
        display->color = red;
    else if (seconds < clock.yellowBelow)
        display->color = yellow;
}

engine::Routine Tick(bool& counting, int& seconds, engine::Ref<engine::Text> display, Clock clock,
                     std::function<void()> atZero) {
    if (!level_script::BeginGuarded(counting))
        co_return;
    if (clock.tickShows)
        Show(display.get(), seconds);
    co_await engine::wait(1);
    --seconds;
    // Cleared after the subtraction, so the next tick starts from the new value.
    counting = false;
    if (clock.tickShows)
        Show(display.get(), seconds);
    Colour(display.get(), clock, seconds);
    if (seconds <= 0 && atZero)
        atZero();
}

void CountWhileAlive(engine::Script& owner, bool& counting, int& seconds, engine::Ref<engine::Text> display,
                     Clock clock, engine::Ref<Player>& player) {
    player = owner.world().find<Player>();
    // At 1 second a tick still starts and ends at 0, running atZero; after that this test starts
    // no more.
    if (counting || seconds <= 0 || !player || !player->IsAlive())
        return;
    // The handle is captured by reference: at zero the lambda sees the player as the latest call
    // left it.
    owner.startRoutine(Tick(counting, seconds, display, clock, [&player] {
        if (player && player->IsAlive())
            player->DoDie();
    }));
}

void SettleBonus(engine::World& world, bool& settled, const Bonus& bonus, int secondsLeft) {
    if (settled)
        return;
    // Set before the lookup, so a world without a session counts as settled too.
    settled = true;
    GamePlay* session = world.find<GamePlay>();
    if (!session)
        return;
    // The two thresholds add up: with 250 points at 10 and 20 seconds, 12 left earns 250 and 20
    // left earns 500.
    if (secondsLeft >= bonus.firstTime)
        session->AddToScore(bonus.points);
    if (secondsLeft >= bonus.secondTime)
        session->AddToScore(bonus.points);
}

Clouds FindClouds(engine::World& world) {
    const std::vector<Level7_1_Cloud*> found = world.findAll<Level7_1_Cloud>();
    return Clouds(found.begin(), found.end());
}

void ShowClouds(const Clouds& clouds, bool shown, bool forePlayerOnly) {
    for (const auto& cloud : clouds)
        if (cloud && (!forePlayerOnly || cloud->ForePlayer))
            cloud->object().setActive(shown);
}

} // namespace countdown
