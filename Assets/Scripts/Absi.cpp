/*
 * Drives a follower from the physics step. A step takes one branch in fixed order: first scripted
 * run, second scripted run, then following, where the player's climbing is tested before his
 * swimming and ground movement is the fallback. The follow methods share the animation flags: they
 * clear the flags of the modes they replace and set a trigger only when its own flag was down.
 * Scale and gravity recorded on the first frame are what later steps rebuild facing and weight
 * from.
 */
#include "Scripts/Absi.hpp"

#include "Scripts/Player.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Registry.hpp"

#include <cmath>

ENGINE_REGISTER(Absi) {
    t.field("run2_2", &Absi::run2_2);
    t.field("folowPlayer", &Absi::folowPlayer);
    t.field("folowPlayerOnCollide", &Absi::folowPlayerOnCollide);
    t.field("scale", &Absi::scale);
    t.field("runDistance", &Absi::runDistance);
    t.field("climbDistanceY", &Absi::climbDistanceY);
    t.field("climbDistanceX", &Absi::climbDistanceX);
    t.field("dynamicFolow", &Absi::dynamicFolow);
    t.field("dynamicFolowSpeed", &Absi::dynamicFolowSpeed);
    t.field("dynamicFolowSpeedClimb", &Absi::dynamicFolowSpeedClimb);
    t.operation("StopFolow", &Absi::StopFolow);
    t.operation("Run", &Absi::Run);
    t.operation("Run2_2", &Absi::Run2_2);
}

// Scripted runs carry on regardless, since onPhysicsStep() tests them before folowPlayer, and
// onTriggerEnter() can switch following on again.
void Absi::StopFolow() {
    folowPlayer = false;
}

void Absi::Run() {
    trigger("Run");
    startRun = true;
}

void Absi::Run2_2() {
    trigger("Run2_2");
    startRun2 = true;
}

void Absi::onFirstFrame() {
    // Recorded up front because following overwrites both: followClimbing() sets the gravity scale
    // to 0, and the follow methods rewrite the x scale.
    if (auto* b = body())
        gravityScale = b->gravityScale();
    absiScaleX = transform().localScale().x;
    if (run2_2)
        Run2_2();
}

void Absi::onTriggerEnter(engine::Collider&) {
    if (folowPlayerOnCollide)
        folowPlayer = true;
}

void Absi::onPhysicsStep() {
    if (startRun) {
        Player* player = world().find<Player>();
        if (!player) {
            world().remove(object());
            return;
        }
        const engine::Vec2 v = velocityOf(*player);
        const float dx = transform().position().x - player->transform().position().x;
        // With the player moving at (3, 0) and 4.2 units away, the follower gets (3, 0). At 6
        // units, or with the player at rest, nothing is set and the body keeps the velocity it
        // had.
        if ((v.x > 0 || v.y > 0) && std::fabs(dx) < scriptedRunReach)
            setVelocity(v);
        return;
    }
    if (startRun2) {
        Player* player = world().find<Player>();
        // A missing player only skips the step here; the first run and following remove the object
        // instead.
        if (!player)
            return;
        const engine::Vec2 v = velocityOf(*player);
        const float dx = transform().position().x - player->transform().position().x;
        // Only x is copied, so the follower keeps its own fall: a player at (-3, 1) and a body at
        // (0, -2) give (-3, -2).
        if (v.x < 0 && std::fabs(dx) < scriptedRunReach)
            setVelocity({v.x, velocity().y});
        return;
    }
    if (!folowPlayer)
        return;

    Player* player = world().find<Player>();
    if (!player) {
        world().remove(object());
        return;
    }
    // Snapping writes the position each step, so the body is made kinematic to keep gravity and
    // contacts from moving it in between.
    if (!dynamicFolow)
        if (auto* b = body())
            b->setBodyType(engine::BodyType::kinematic);
    if (player->isClimbing)
        followClimbing(*player);
    else if (player->isSwimming)
        followSwimming(*player);
    else
        followOnGround(*player);
}

void Absi::followClimbing(Player& player) {
    if (!isClimbing) {
        trigger("Climb");
        isClimbing = true;
    }
    isSwimming = isRunning = isIdle = false;

    if (auto* b = body())
        b->setGravityScale(0);
    const engine::Vec3 playerScale = player.transform().localScale();
    transform().setLocalScale({playerScale.x * scale, playerScale.y, playerScale.z});

    const engine::Vec3 him = player.transform().position();
    if (!dynamicFolow) {
        transform().setPosition({him.x - climbDistanceX, him.y - climbDistanceY, 0});
        return;
    }
    const engine::Vec3 me = transform().position();
    const float dx = me.x - him.x;
    const float dy = me.y - him.y;
    engine::Vec2 v = velocity();
    // With climbDistanceX 0 and climbDistanceY 4, dx = 0.3 and dy = -6 give (-9, 4) at the default
    // speeds: left and up, toward the player. An axis within its distance is stopped.
    v.x = std::fabs(dx) > climbDistanceX ? toward(dx, dynamicFolowSpeed) : 0;
    v.y = std::fabs(dy) > climbDistanceY ? toward(dy, dynamicFolowSpeedClimb) : 0;
    setVelocity(v);
    const engine::Vec3 mine = transform().localScale();
    transform().setLocalScale({scale * (dx >= 0 ? absiScaleX : -absiScaleX), mine.y, mine.z});
}

// Places the follower directly, whatever dynamicFolow says. For a player at x = 10 it stands at
// 12.5 when his x scale is 1, and at 7.5 when it is -1.
void Absi::followSwimming(Player& player) {
    isClimbing = isRunning = isIdle = false;
    if (!isSwimming) {
        trigger("Swim1");
        isSwimming = true;
    }
    const engine::Vec3 playerScale = player.transform().localScale();
    transform().setLocalScale(playerScale);
    const engine::Vec3 him = player.transform().position();
    transform().setPosition({playerScale.x >= 0 ? him.x + swimDistance : him.x - swimDistance, him.y, 0});
}

void Absi::followOnGround(Player& player) {
    // Undoes the zero gravity that followClimbing() leaves behind.
    if (auto* b = body())
        b->setGravityScale(gravityScale);
    isSwimming = isClimbing = false;

    const engine::Vec3 playerScale = player.transform().localScale();
    const engine::Vec3 him = player.transform().position();
    const float playerSpeed = std::fabs(velocityOf(player).x);
    const float dx = transform().position().x - him.x;

    if (playerSpeed > runningSpeed) {
        isIdle = false;
        if (!isRunning) {
            trigger("Run");
            isRunning = true;
        }
        if (!dynamicFolow) {
            const float x = playerScale.x * scale;
            transform().setLocalScale({x, playerScale.y, playerScale.z});
            // The sign of scale cancels out, so it does not choose the side. With scale -1,
            // runDistance 2 and a player x scale of 1, x is -1 and the offset is +2, the same side
            // as when idle. The size of scale does stretch the distance.
            transform().setPosition({him.x - scale * (x >= 0 ? -runDistance : runDistance), him.y, 0});
            return;
        }
        if (std::fabs(dx) > runDistance)
            setVelocity({toward(dx, dynamicFolowSpeed), velocity().y});
        const engine::Vec3 mine = transform().localScale();
        transform().setLocalScale({scale * (dx >= 0 ? absiScaleX : -absiScaleX), mine.y, mine.z});
        return;
    }

    // A snapped follower idles as soon as the player slows down. A steered one must first come
    // within runDistance, and until then falls through to the catch-up below.
    if (!dynamicFolow || std::fabs(dx) <= runDistance) {
        if (!isIdle) {
            trigger("Idle");
            isIdle = true;
        }
        isRunning = false;
        transform().setLocalScale(playerScale);
        if (!dynamicFolow)
            transform().setPosition(
                {playerScale.x >= 0 ? him.x + runDistance : him.x - runDistance, him.y, 0});
        return;
    }
    setVelocity({toward(dx, dynamicFolowSpeed), velocity().y});
    const engine::Vec3 mine = transform().localScale();
    transform().setLocalScale({scale * absiScaleX * (dx >= 0 ? 1.0f : -1.0f), mine.y, mine.z});
}

void Absi::trigger(const char* name) {
    if (auto* animator = object().get<engine::Animator>())
        animator->setTrigger(name);
}

void Absi::setVelocity(engine::Vec2 v) {
    if (auto* b = body())
        b->setVelocity(v);
}

engine::Vec2 Absi::velocity() const {
    auto* b = body();
    return b ? b->velocity() : engine::Vec2{};
}

engine::Vec2 Absi::velocityOf(const Player& player) {
    auto* b = player.object().get<engine::Rigidbody>();
    return b ? b->velocity() : engine::Vec2{};
}

// Looked up on each call and null when the object has no body, so callers test the result.
engine::Rigidbody* Absi::body() const {
    return object().get<engine::Rigidbody>();
}
