#include "Scripts/Levels/LevelScript.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/JumpHere.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/ObjectSwitch.hpp"

#include <cmath>

namespace level_script {

namespace {

bool jumpHeld(const engine::Input& input) {
    return input.axis("Jump") > 0;
}

bool tapped(const engine::Input& input) {
    for (const engine::PointerEvent& e : input.pointerEvents())
        if (e.type == engine::PointerEvent::down)
            return true;
    return false;
}

} // namespace

bool PlaysIntro(GamePlay* session) {
    return session && session->GetPlayerLives() > introLives;
}

// The player's own parts are looked up here rather than through the fields he fills on his first
// frame: a stage script's first frame may come before the player's.
void FreezeForIntro(Player* player, std::string_view trigger) {
    if (!player)
        return;
    if (!trigger.empty())
        if (auto* animator = player->object().get<engine::Animator>())
            animator->setTrigger(trigger);
    if (auto* body = player->object().get<engine::Rigidbody>())
        body->setBodyType(engine::BodyType::static_);
}

void ReleaseAfterIntro(Player* player) {
    if (!player)
        return;
    if (auto* body = player->object().get<engine::Rigidbody>())
        body->setBodyType(engine::BodyType::dynamic);
    // Switched off as well as switching off, so a caption timed for later in the intro never comes.
    for (const auto& o : player->world().objects()) {
        if (!o->name().starts_with(introCaptionName) || o->removalPending())
            continue;
        if (auto* captions = o->get<engine::ObjectSwitch>())
            captions->SwitchOff();
        o->setActive(false);
    }
}

engine::Routine WaitForIntro(engine::Ref<Player> player, double seconds) {
    if (seconds < skippableIntroSeconds || !player) {
        co_await engine::wait(seconds);
        co_return;
    }
    engine::World& world = player->world();
    const double end = world.time().time + seconds;
    co_await engine::wait(introSkipAfterSeconds);
    // A Jump held since before the skip became possible must be let go and pressed again.
    const engine::Input* input = world.service<engine::Input>();
    bool wasHeld = input && jumpHeld(*input);
    while (world.time().time < end) {
        input = world.service<engine::Input>();
        if (input) {
            const bool held = jumpHeld(*input);
            if ((held && !wasHeld) || tapped(*input)) {
                if (Player* p = player.get()) {
                    if (auto* animator = p->object().get<engine::Animator>())
                        animator->advance(end - world.time().time);
                    p->IgnoreUpUntilReleased();
                }
                co_return;
            }
            wasHeld = held;
        }
        co_await engine::nextFrame();
    }
}

engine::Routine PlayIntro(engine::Ref<Player> player, std::string trigger, double seconds) {
    FreezeForIntro(player.get(), trigger);
    co_await WaitForIntro(player, seconds);
    ReleaseAfterIntro(player.get());
}

bool BeginGuarded(bool& busy) {
    if (busy)
        return false;
    busy = true;
    return true;
}

engine::Routine GuardedRoutine(bool& busy, double interval, std::function<void()> act,
                               std::function<void()> actAgain) {
    if (!BeginGuarded(busy))
        co_return;
    if (act)
        act();
    co_await engine::wait(interval);
    if (actAgain)
        actAgain();
    busy = false;
}

// Rotations here are about the depth axis only, so the other two axes are already zero.
void ReverseJumpMarkers(engine::World& world, bool skipEnemyMarkers) {
    for (JumpHere* marker : world.findAll<JumpHere>()) {
        if (skipEnemyMarkers && marker->Enemy)
            continue;
        engine::Transform& t = marker->transform();
        engine::Vec3 scale = t.localScale();
        scale.x = -scale.x;
        t.setLocalScale(scale);
        float angle = std::fmod(t.rotation(), 360.0f);
        if (angle < 0)
            angle += 360;
        t.setRotation(scale.x >= 0 ? angle - 180 : angle + 180);
    }
}

} // namespace level_script
