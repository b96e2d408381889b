/*
 * Turns contacts with its object into a two-step errand and drives the rest frame by frame.
 * Contacts set the flags and the companion's follow switch; onFrame reads those flags, starts the
 * timer or the flight routine, and kills the player once the seconds are used up. While their
 * conditions hold, both routines are started on every frame and rely on their busy flags to run
 * one at a time. The seconds left live in _killTimer, which the viegle reads through GetTimer when
 * the bomb has hit.
 */
#include "Scripts/Levels/Level6_3_back.hpp"

#include "Scripts/Absi.hpp"
#include "Scripts/Levels/Level6_3_viegle.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Graphic.hpp"

#include <string>

void Level6_3_back::onFirstFrame() {
    showTimer(false);
    // Has to be set before onFrame looks at it: the default of 0 would count as a timer that has
    // run out.
    _killTimer = KillTimer;
    bomb = world().find<Absi>();
    viegle = world().find<Level6_3_viegle>();
}

void Level6_3_back::onCollisionEnter(const engine::Collision& collision) {
    (void)collision;
    if (done || !bomb)
        return;
    if (bomb->isFolowPlayer()) {
        startCount = false;
        showTimer(false);
        done = true;
        // Switched off before the companion is let go, so that a touch of the player does not make
        // it follow again during the flight.
        bomb->folowPlayerOnCollide = false;
        bomb->StopFolow();
        return;
    }
    startCount = true;
    bomb->folowPlayerOnCollide = true;
    // Later bumps without the companion come through here too; back keeps them from turning the
    // markers a second time.
    if (!back) {
        back = true;
        level_script::ReverseJumpMarkers(world());
    }
}

void Level6_3_back::onFrame() {
    if (startCount)
        startRoutine(killTimeCounter());
    if (_killTimer <= 0)
        if (Player* player = world().find<Player>())
            player->DoDie();
    if (done && bomb)
        startRoutine(Fire());
}

// The value is lowered before the wait, so the player dies on the frame after the display showed 1.
engine::Routine Level6_3_back::killTimeCounter() {
    if (_killTimer <= 0 || !level_script::BeginGuarded(counting))
        co_return;
    showTimer(true);
    --_killTimer;
    // The text was written before the value was lowered, so it is one ahead during the wait: it
    // still reads 10 when the value reaches 9 and the color turns red.
    if (_killTimer <= redFrom && Timer)
        Timer->color = engine::Color{1, 0, 0, 1};
    co_await engine::wait(1);
    showTimer(true);
    counting = false;
    // The companion may have been brought back during the wait.
    if (!startCount)
        showTimer(false);
}

// Homes in on the viegle, which may move: each axis is corrected every 0.1 s until the bomb sits on
// it or the viegle's trigger removes the bomb.
engine::Routine Level6_3_back::Fire() {
    if (!level_script::BeginGuarded(firing))
        co_return;
    auto arrived = [this] {
        return !bomb || !viegle ||
               (bomb->transform().position().x == viegle->transform().position().x &&
                bomb->transform().position().y == viegle->transform().position().y);
    };
    // These readers do not check their references, so the conditions below test bomb and viegle
    // before calling them.
    auto bombX = [this] { return bomb->transform().position().x; };
    auto bombY = [this] { return bomb->transform().position().y; };
    auto viegleX = [this] { return viegle->transform().position().x; };
    auto viegleY = [this] { return viegle->transform().position().y; };
    // A pass cannot spin without waiting: if the two are not level, at least one axis differs and
    // its branch waits. With both axes off, a pass takes 0.2 s, so at speed 5 the bomb moves about
    // 1 unit between two corrections of the same axis.
    while (!arrived()) {
        if (bomb && viegle && bombX() > viegleX()) {
            co_await engine::wait(steerSeconds);
            steer(true, -firingSpeed);
        }
        if (bomb && viegle && bombX() < viegleX()) {
            co_await engine::wait(steerSeconds);
            steer(true, firingSpeed);
        }
        if (bomb && viegle && bombY() < viegleY()) {
            co_await engine::wait(steerSeconds);
            steer(false, firingSpeed);
        }
        if (bomb && viegle && bombY() > viegleY()) {
            co_await engine::wait(steerSeconds);
            steer(false, -firingSpeed);
        }
    }
    firing = false;
}

void Level6_3_back::steer(bool horizontal, float speed) {
    // Looked up on each call because the bomb may have been removed during the wait in Fire.
    auto* body = bomb ? bomb->object().get<engine::Rigidbody>() : nullptr;
    if (!body)
        return;
    engine::Vec2 v = body->velocity();
    (horizontal ? v.x : v.y) = speed;
    body->setVelocity(v);
}

void Level6_3_back::showTimer(bool show) {
    if (Timer)
        Timer->text = show ? std::to_string(_killTimer) : "";
}

ENGINE_REGISTER(Level6_3_back) {
    t.field("KillTimer", &Level6_3_back::KillTimer);
    t.field("Timer", &Level6_3_back::Timer);
    t.field("firingSpeed", &Level6_3_back::firingSpeed);
}
