#pragma once

#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

namespace engine {
class Collider;
class Rigidbody;
} // namespace engine

class Player;

// Makes its object follow the player: the companion Absi, or an object the player carries. Each
// physics step it mirrors the player's mode (running, idle, climbing, swimming) with its own animation
// triggers, and either snaps to a fixed offset from the player (rigid following, the body kinematic)
// or steers its body toward him at fixed speeds (dynamic following). Two one-way scripted runs copy
// the player's velocity while he is near; they win over following and never end by themselves.
// Without a player while following or on the first run, the follower removes itself.
class Absi : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Start the second scripted run on the first frame.
    bool run2_2 = false;
    // Following is on.
    bool folowPlayer = false;
    // Anything entering the follower's trigger area switches following on.
    bool folowPlayerOnCollide = false;
    // Factor on the player's x scale (and on the follower's facing); -1 keeps the follower behind him.
    float scale = -1;
    // Horizontal distance kept behind the player on the ground, units.
    float runDistance = 2;
    // Vertical distance kept below the player while climbing, units.
    float climbDistanceY = 4;
    // Horizontal distance kept while climbing, units.
    float climbDistanceX = 0;
    // Steer the body (physics) instead of placing the follower.
    bool dynamicFolow = false;
    // Horizontal catch-up speed, units per second.
    float dynamicFolowSpeed = 9;
    // Vertical catch-up speed while climbing, units per second.
    float dynamicFolowSpeedClimb = 4;
    // The body's gravity scale and the x scale as placed in the scene (first frame).
    float gravityScale = 1;
    float absiScaleX = 1;
    // Which animation is running; each trigger is set once on entering its state.
    bool isSwimming = false;
    bool isClimbing = false;
    bool isRunning = false;
    bool isIdle = false;
    // The first (right or up) and the second (leftward) scripted run are on.
    bool startRun = false;
    bool startRun2 = false;

    // Above this horizontal speed (units per second) the player counts as running.
    static constexpr float runningSpeed = 1.8f;
    // The scripted runs copy the player's velocity only within this horizontal distance, units.
    static constexpr float scriptedRunReach = 5;
    // Horizontal offset from the player while he swims, units.
    static constexpr float swimDistance = 2.5f;

    // ---- Operations ------------------------------------------------------------------------------
    // Following off: the follower stays where it is, with its last body type and gravity.
    void StopFolow();
    bool isFolowPlayer() const { return folowPlayer; }
    // Starts the first scripted run (trigger "Run").
    void Run();
    // Starts the second scripted run (trigger "Run2_2").
    void Run2_2();

protected:
    void onFirstFrame() override;
    void onPhysicsStep() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    void followClimbing(Player& player);
    void followSwimming(Player& player);
    void followOnGround(Player& player);

    // Sets a trigger on the follower's animator, when it has one.
    void trigger(const char* name);
    // Negative when the follower is right of the player or level with him (dx >= 0), else positive.
    static float toward(float dx, float speed) { return dx >= 0 ? -speed : speed; }
    void setVelocity(engine::Vec2 velocity);
    engine::Vec2 velocity() const;
    engine::Rigidbody* body() const;
    // The player's body velocity (zero without a body).
    static engine::Vec2 velocityOf(const Player& player);
};
