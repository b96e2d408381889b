#include "Scripts/Levels/Countdown.hpp"

#include "Scripts/Levels/LevelScript.hpp"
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
    counting = false;
    if (clock.tickShows)
        Show(display.get(), seconds);
    Colour(display.get(), clock, seconds);
    if (seconds <= 0 && atZero)
        atZero();
}

} // namespace countdown
