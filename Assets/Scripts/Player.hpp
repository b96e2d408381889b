#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace engine {
class Animator;
class BoxCollider;
class CapsuleCollider;
class Object;
class Rigidbody;
struct Sprite;
enum class BodyType;
} // namespace engine

class bl_Joystick;
class GamePlay;

// The boy the user steers. Every physics step turns the two on-screen sticks (phones) and the keys and
// axes (elsewhere; both add up) into a velocity of the body, in one of four movement modes: on the
// ground (run and jump), climbing, swimming and weightless. Contact with the "Enemy" or "Hazards"
// layers starts the death check: forgiven contacts, a revive or skip offer paid by a rewarded advert,
// the death animation and the life loss through the level session.
//
// Expects on its object a Rigidbody, an Animator, a CapsuleCollider (the body) and a BoxCollider (the
// feet), and a child with the SpriteRenderer. The art faces left: a negative x scale faces right.
class Player : public engine::Script {
public:
    // Callback types of the three player events.
    // A listener takes over this death when it returns true.
    using PlayerKilled = std::function<bool()>;
    // True offers a revive, false dies at once.
    using AskForRevive = std::function<bool()>;
    // The world position where the revived player is placed.
    using RevivePosition = std::function<engine::Vec3()>;

    // ---- Fields, in declaration order ------------------------------------------------------------
    // The two on-screen sticks; which one moves and which one jumps follows the stored stick setting.
    engine::Ref<bl_Joystick> Joystick1;
    engine::Ref<bl_Joystick> Joystick2;
    // Horizontal speed, units per second.
    float runSpeed = 10;
    // Kept with the object; nothing reads it.
    float runSpeedFactor = 2.2f;
    // Vertical speed added by one jump, units per second.
    float jumpSpeed = 36;
    // Vertical speed on a climbing surface, units per second.
    float climbSpeed = 4;
    // Speed while swimming or weightless, units per second.
    float swimSpeed = 4;
    // Vertical speed added in weightless zones, units per second.
    float minGravityVirticalSpeed = 0;
    // Tilt the sprite by the vertical speed while swimming.
    bool swimVertical = false;
    // Gravity scale inside water and weightless zones.
    float swimGravity = 0;
    // A jump near a living enemy plays the kick animation.
    bool isJumpKick = false;
    // Hazard contacts forgiven before one kills.
    int TryB4DieCount = 0;
    // Picture shown when dying while swimming; null: the usual death animation.
    std::shared_ptr<const engine::Sprite> SwimDiePicture;
    // Forgiven contacts used so far.
    int currentDieCount = 0;
    // Nothing reads it.
    bool faceUp = false;
    // The body capsule's size and the feet box's offset as placed in the scene (first frame).
    engine::Vec2 myBodyColliderSize;
    engine::Vec2 myFeetColliderOffset;
    // The physics-step work runs only while true.
    bool isAlive = true;
    // Parts of this object, taken on the first frame.
    engine::Ref<engine::Rigidbody> myRigidbody;
    engine::Ref<engine::Animator> myAnimator;
    engine::Ref<engine::CapsuleCollider> myBodyCollider;
    engine::Ref<engine::BoxCollider> myFeetCollider;
    // The body's gravity scale as placed in the scene: the normal gravity.
    float gravityStart = 1;
    // While weightless, vertical motion also counts as running for the animation.
    bool runVerticalGravity = true;
    // Nothing reads it.
    bool joystickStartJump = false;
    // Up and down requested in this physics step (jump, climb, swim).
    bool moveUp = false;
    bool moveDown = false;
    // A jump was made less than 0.5 s ago; blocks the next jump.
    bool jumping = false;
    // The jump stick: 0 not decided yet, 1 Joystick1, 2 Joystick2. Decided once per player.
    int jumpJoystic = 0;
    // Movement modes; none set means on the ground. More than one may be set.
    bool isClimbing = false;
    bool isSwimming = false;
    bool isNoGravity = false;
    // Half-size of the box around the player in which a living enemy makes a jump a kick jump.
    static constexpr float enemyDistanceToKick = 15;
    // A forgiven contact is being shown (the player is red for a second).
    bool tringAgain = false;
    // A revive answer is being polled.
    bool waitingForRevive = false;
    // Raised by the death: a listener returning true takes the death over.
    engine::Event<bool> onPlayerKilled;
    // Raised by the death check: true offers a revive, false dies at once.
    engine::Event<bool> onAskForRevive;
    // Raised by Revive: where the revived player is placed.
    engine::Event<engine::Vec3> onRevivePosition;

    // Seconds of the jump lock, of a forgiven contact's red flash, between revive polls, of the death
    // animation and of the stand-still after killing Qrsh.
    static constexpr double jumpLockSeconds = 0.5;
    static constexpr double tryAgainSeconds = 1;
    static constexpr double revivePollSeconds = 1;
    static constexpr double deathSeconds = 3;
    static constexpr double killQrshSeconds = 4;

    // ---- Operations ------------------------------------------------------------------------------
    // The death check: with forceDie false only a touch of "Enemy" or "Hazards" on a moving body
    // counts, and forgiven contacts come first. A death already being handled ignores it.
    void Die(bool forceDie);
    // Die(true), for stage scripts.
    void DoDie();
    // The death itself, after any revive offer: a listener may take it over; otherwise the death
    // animation (or the swimming picture) for 3 s, then the life loss. Runs once per death.
    void doDie();
    // A watched revive advert: forgiven contacts reset, placed where onRevivePosition says, body and
    // enemies moving again.
    void Revive();
    // A watched skip advert: the stage completes through its level exit.
    void SkipLevel();
    // Hands the life loss to the level session (takes a life and reloads, or ends the game).
    void playerDeath();
    bool IsAlive() const { return isAlive; }
    int CurrentDieCount() const { return currentDieCount; }
    // Called by an enemy the player killed, with the enemy's object; reacts to particular enemies.
    void KillEnemy(engine::Object& enemy);
    // Plays a clip of the level music (stage "3_2" or scene name); for animation events and scripts.
    void PlayMusic(std::string name);
    // True when a living (not dead) enemy is less than enemyDistanceToKick away on both axes.
    bool isEnemyAround();
    // Standing on the ground or holding a ladder: a jump can start.
    bool isGrounded() const;
    // The press that skipped an intro is no jump: up asks for nothing until every up input is let go.
    void IgnoreUpUntilReleased() { upIgnoredUntilReleased_ = true; }

    // report["player"]: position, velocity, mode flags, alive, currentDieCount.
    void onReport(nlohmann::json& report) override;

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onPhysicsStep() override;

private:
    // The steps of a physics step, in the order they run.
    void Run();
    void Jump();
    void Climb();
    void FlipSprite();
    void Swim();
    void NoGravity();

    // Timed routines.
    engine::Routine AfterJump();
    engine::Routine TryAgain();
    engine::Routine WaitForReviveResponse(bool isSkip);
    engine::Routine ProcessDeathAnimation(bool pic);
    engine::Routine KillQrshPause();

    // Bodies of every enemy: static while the player dies or is asked, kinematic on a revive.
    void setEnemiesBodyType(engine::BodyType type);
    // Restores the capsule height and the feet offset stored on the first frame.
    void restoreColliders();
    // The level session, or null.
    GamePlay* session() const;
    // The stick layout from the preference store (0 without one).
    int joystickPosition() const;
    // Whether the body is dynamic, static; false without a body.
    bool isDynamic() const;
    bool isStatic() const;

    // Up went down in a frame that had no physics step: the next step still sees the tap.
    bool upTapPending_ = false;
    // Set by IgnoreUpUntilReleased; cleared by the first physics step in which nothing asks for up.
    bool upIgnoredUntilReleased_ = false;
    // A revive or skip offer is open: Die does nothing until it is answered.
    bool offerOpen_ = false;
    // A death sequence runs: Die and doDie do nothing until the stage is loaded again.
    bool dying_ = false;
};
