#pragma once

// What the stage clocks share: one table of their variants (start, colour steps, whether a tick
// shows the time) and the one-second tick every clock counts with. Free functions, not a base class.

#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Routine.hpp"

#include <functional>
#include <vector>

namespace engine {
class Script;
class Text;
class World;
} // namespace engine
class Level7_1_Cloud;
class Player;

namespace countdown {

// Display colours: yellow while time runs short, red when it is nearly up.
constexpr engine::Color yellow{1, 235.0f / 255, 4.0f / 255, 1};
constexpr engine::Color red{1, 0, 0, 1};

// One stage clock. Below yellowBelow seconds the display turns yellow, below redBelow red; above
// both it keeps the colour the scene gave it. equal steps mean the clock never shows yellow.
struct Clock {
    int start;
    int yellowBelow;
    int redBelow;
    // The tick writes the time into the display (the swimming allowance is shown by its stage
    // only while the boy swims).
    bool tickShows;
};

// A time bonus: points for at least firstTime seconds left, as many again for at least secondTime.
struct Bonus {
    int points;
    int firstTime;
    int secondTime;
};

// The variants, by stage: the swimming allowance of 6_2, the stage clocks of 7_2 and 7_3, and the
// two legs of 7_5.
constexpr Clock swim6_2{60, 10, 10, false};
constexpr Clock stage7_2{60, 30, 20, true};
constexpr Clock stage7_3{75, 20, 10, true};
constexpr Clock leg7_5{45, 20, 10, true};
// The bonuses: 7_2 at the stage's end, 7_5 on reaching Namiq and on reaching Adnan.
constexpr Bonus bonus7_2{100, 20, 30};
constexpr Bonus bonus7_5Namiq{250, 10, 20};
constexpr Bonus bonus7_5Adnan{500, 10, 20};

// Writes seconds into the display. Null: nothing.
void Show(engine::Text* display, int seconds);
// Gives the display the colour of the clock's step for seconds left; above the steps it is left as is.
void Colour(engine::Text* display, const Clock& clock, int seconds);

// One second of a clock, a guarded routine (counting is its busy flag, a field of the script that
// starts it): unless busy, sets it, shows the time, waits one game second, takes one off, clears the
// flag, shows and colours the time, and at zero (or below) runs atZero. A display that is gone is
// skipped.
engine::Routine Tick(bool& counting, int& seconds, engine::Ref<engine::Text> display, Clock clock,
                     std::function<void()> atZero);

// A clock the boy must beat (7_2, 7_5): started every frame while it runs. Finds the player again
// (into player); while there is time left and he lives, starts owner's tick, which kills him at zero
// if he is still alive then.
void CountWhileAlive(engine::Script& owner, bool& counting, int& seconds, engine::Ref<engine::Text> display,
                     Clock clock, engine::Ref<Player>& player);

// Settles a bonus once: nothing while settled is set; otherwise sets it and adds the points earned
// with secondsLeft to the level session.
void SettleBonus(engine::World& world, bool& settled, const Bonus& bonus, int secondsLeft);

// The clouds of the escort stages (7_3, 7_5), hidden and shown around their scenes.
using Clouds = std::vector<engine::Ref<Level7_1_Cloud>>;
// Every active cloud of the scene.
Clouds FindClouds(engine::World& world);
// Shows or hides every cloud, or only those drawn in front of the player.
void ShowClouds(const Clouds& clouds, bool shown, bool forePlayerOnly = false);

} // namespace countdown
