#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class AudioClip;
class Collider;
class Object;
class Rigidbody;
struct Sprite;
enum class BodyType;
} // namespace engine

class EnemyDynamicCollider;
class Player;

// The one generic enemy: walks or flies back and forth, may turn toward or chase the player, and is
// stomped when the player's feet reach its stomp sensor. A stomp that is not the last stuns it (red)
// or freezes it into a block; the last one kills it, and the corpse vanishes, stays as a picture or
// falls. Killing the player is not done here: the player dies by touching the "Enemy" layer.
//
// Expects on its object a Rigidbody, a SpriteRenderer and an Animator; on it or a child a polygon
// collider, the stomp sensor, on a layer that meets the player but is not "Enemy" (or landing on it
// would also kill the player); optionally edge colliders (the frozen block's top, switched off until
// it freezes) and an EnemyDynamicCollider child with the collider of a falling corpse. Faces right
// while its x scale is positive.
class Enemy : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // Base horizontal speed, units per second; 0 or less: the enemy never moves.
    float moveSpeed = 2;
    // Vertical speed, times verticalDiriction, units per second.
    float moveSpeedVertical = 0;
    // False: a random extra speed of 1 to 10 units per second is added every physics step.
    bool dontRandomSpeed = false;
    // The enemy's own body, taken on the first frame.
    engine::Ref<engine::Rigidbody> myRigidBody;
    // Removed from the scene when the death sequence starts its work.
    engine::Ref<engine::Object> WaterKill;
    // Seconds the death sequence waits (before anything without DoExit; before the exit with it).
    float killWait = 4;
    // Seconds a stomp that was not the last keeps the enemy stunned or frozen.
    float AgainWait = 1;
    // Picture a dead enemy keeps as a corpse; null: the enemy is removed (or falls) instead.
    std::shared_ptr<const engine::Sprite> KillPicture;
    // An existing (inactive) object that the end of the death sequence activates, e.g. a reward.
    engine::Ref<engine::Object> gameObjectToInstantiate;
    // Vertical chase: the enemy climbs or dives toward the player at moveSpeed.
    bool folowPlayerVertical = false;
    // Turn toward the player when he is more than turnTowardDistance behind.
    bool folowPlayerHorizonlal = false;
    // Kept in the data; nothing reads it (the turning distance is turnTowardDistance).
    int folowPlayerHorizonlalDistance = 20;
    // Never turn at patrol bounds.
    bool OneDirection = false;
    // Stomps that kill the enemy.
    int killCount = 1;
    // Played at every stomp.
    std::shared_ptr<const engine::AudioClip> coinPickUpSFX;
    // Points added to the level session at every stomp.
    int scoreValue = 0;
    // The final death ends the stage through the level exit.
    bool DoExit = false;
    // The corpse becomes a dynamic body and falls, with the EnemyDynamicCollider child's collider.
    bool KillDynamic = false;
    // A stomp that is not the last freezes the enemy into a block (needs freezPicture too).
    bool nextFreez = false;
    // Picture of the frozen block.
    std::shared_ptr<const engine::Sprite> freezPicture;
    // Whole seconds after which a corpse with KillPicture is removed; 0 or less: it stays.
    int ForceDestroyTime = 0;
    // The marker child with the falling collider, found on the first frame (may be none).
    engine::Ref<EnemyDynamicCollider> dynamicCollider;
    // The body type taken on the first frame and restored after a stun; the vertical chase sets
    // dynamic.
    engine::BodyType bodyType{};
    // The player, found on the first frame.
    engine::Ref<Player> player;
    // Current vertical direction, +1 or -1.
    int verticalDiriction = 1;
    // Nothing reads or writes it.
    bool startGravity = false;
    // Stomped: stunned, frozen-waiting or dead. Movement and the stomp test stop meanwhile.
    bool killed = false;
    // Stomps taken so far.
    int killCounter = 0;
    // The enemy has become a frozen block.
    bool freez = false;
    // The corpse removal has happened.
    bool done = false;
    // A one-second corpse count is in progress.
    bool counting = false;
    // Whole seconds counted toward ForceDestroyTime.
    int currentTime = 0;

    // The player farther behind than this (units, horizontally) makes a turning-toward enemy turn.
    static constexpr float turnTowardDistance = 20;
    // The player farther above or below than this (units) sets the vertical direction of such an enemy.
    static constexpr float turnTowardVertical = 15;
    // Beyond this (units) the vertical chase moves toward the player and the frozen block turns to him.
    static constexpr float chaseDeadZone = 1;
    // Extra random speed drawn every physics step, units per second (both ends included).
    static constexpr float randomSpeedMin = 1;
    static constexpr float randomSpeedMax = 10;

    // ---- Operations ------------------------------------------------------------------------------
    // Dead, not merely stunned or frozen: stomped killCount times.
    bool IsKilled() const { return killed && killCounter >= killCount; }
    // Horizontal scale > 0.
    bool IsFacingRight() const;
    // The stomp test, run at the end of every physics step: the stomp sensor touching the "Player"
    // layer stuns, freezes or kills the enemy and gives scoreValue points.
    void Killed();

protected:
    void onFirstFrame() override;
    void onPhysicsStep() override;
    void onTriggerExit(engine::Collider& other) override;

private:
    void Move();
    void FaceFrozenBlock();
    void TurnRound();

    engine::Routine Again();
    engine::Routine DestroyMe();
    engine::Routine Timer();

    // The colliders on this object, or on it and its active descendants.
    std::vector<engine::Collider*> ownColliders() const;
    std::vector<engine::Collider*> collidersInChildren() const;
    void switchOwnColliders(bool on);
    // Activates the falling collider's child and lets the body drop.
    void dropCorpse();
    // Asks the stage's level exit (if any) to end the stage.
    void requestExit();
    void setBodyType(engine::BodyType type);
    bool bodyIsStatic() const;

    // The "Player" layer as a mask, taken on the first frame.
    std::uint32_t playerMask_ = 0;
};
