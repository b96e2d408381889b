/*
 * Ends a missile by either of two independent paths: a count of whole seconds driven from the
 * frame callback, or a trigger exit from something it does not pass through. The counting flag
 * lets one counting routine run at a time, and done keeps the lifetime removal from being asked
 * for twice.
 */
#include "Scripts/Levels/Missle.hpp"

#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/scene/Registry.hpp"

#include <algorithm>

ENGINE_REGISTER(Missle) {
    t.field("TimeOut", &Missle::TimeOut);
    t.field("player", &Missle::player);
}

namespace {
// The drifting cloud of the world-7 stages, known by its registered name so missiles need not
// depend on that stage's code.
constexpr const char* cloudType = "Level7_1_Cloud";
} // namespace

void Missle::onFrame() {
    if (TimeOut <= 0)
        return;
    // With TimeOut 2, two one-second counts run one after the other, and the frame that finds
    // currentTime at 2 removes the missile.
    if (!counting && currentTime < TimeOut) {
        startRoutine(CountSecond());
    } else if (currentTime >= TimeOut && !done) {
        done = true;
        world().remove(object());
    }
}

engine::Routine Missle::CountSecond() {
    counting = true;
    co_await engine::wait(1);
    counting = false;
    ++currentTime;
}

void Missle::onTriggerExit(engine::Collider& other) {
    if (passesThrough(other.object()))
        return;
    world().remove(object(), leaveSeconds);
}

bool Missle::passesThrough(const engine::Object& other) const {
    if (other.get<Missle>())
        return true;
    // With the flag unset, leaving the player's collider removes the missile like any obstacle.
    if (player && other.get<Player>())
        return true;
    const auto& components = other.components();
    return std::any_of(components.begin(), components.end(),
                       [](const auto& c) { return c->typeName() == cloudType; });
}
