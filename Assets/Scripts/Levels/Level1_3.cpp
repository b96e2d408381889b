/*
 * Swings the object by starting one short routine per step, and switches once to a faster, wider
 * swing with a red blink. Each frame checks both: done keeps steps from overlapping, and finish
 * lets the switch happen a single time.
 */
#include "Scripts/Levels/Level1_3.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/LeveFailed.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Registry.hpp"

namespace {
constexpr engine::Color red{1, 0, 0, 1};
constexpr engine::Color white{1, 1, 1, 1};
} // namespace

void Level1_3::onFrame() {
    if (!done)
        startRoutine(Rotate());
    if (finish)
        return;
    GamePlay* session = world().find<GamePlay>();
    const int stars = session ? session->numberOfStar : 0;
    // 299 steps with 2 stars keeps waiting; the 300th step or a third star goes on.
    if (currentTime < timeLimitSteps && stars <= 2)
        return;
    finish = true;
    if (stars >= 1)
        if (auto* notice = world().find<LeveFailed>())
            world().remove(notice->object());
    // A step already waiting keeps its old delay, but is checked against the new limit when it
    // resumes.
    delay = timeOutDelay;
    maxRotation = timeOutMaxRotation;
    startRoutine(TimeOut());
}

engine::Routine Level1_3::Rotate() {
    done = true;
    co_await engine::wait(delay);
    ++currentTime;
    currentRotate += down ? 1 : -1;
    // The turn takes effect on the next step: reaching 45 clears down, and the following step
    // gives 44.
    if (currentRotate >= maxRotation)
        down = false;
    else if (currentRotate <= minRotation)
        down = true;
    transform().setRotation(static_cast<float>(currentRotate));
    done = false;
}

engine::Routine Level1_3::TimeOut() {
    co_await engine::wait(blinkSeconds);
    while (true) {
        // Looked up again after each wait, so a sprite that has gone is skipped.
        if (auto* sprite = object().getInChildren<engine::SpriteRenderer>())
            sprite->color = red;
        co_await engine::wait(blinkSeconds);
        if (auto* sprite = object().getInChildren<engine::SpriteRenderer>())
            sprite->color = white;
        co_await engine::wait(blinkSeconds);
    }
}

ENGINE_REGISTER(Level1_3) {
    t.field("delay", &Level1_3::delay);
    t.field("maxRotation", &Level1_3::maxRotation);
}
