/*
 * Moves an enemy, detects the player's hit on it and plays out its death. Each physics step with a
 * living player moves the enemy, or turns it if it is a frozen block, and then Killed() checks the
 * sensor. A hit raises killed, which stops movement and further hits, and starts one of two
 * routines: Again() restores the enemy after a wait while hits remain, DestroyMe() ends it. The
 * bodyType field keeps the type that Again() gives back, so it is separate from the body's current
 * type.
 */
#include "Scripts/Enemy.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/CoinPickup.hpp"
#include "Scripts/EnemyDynamicCollider.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Player.hpp"
#include "Scripts/TurnAtZones.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/EdgeCollider.hpp"
#include "engine/physics/PolygonCollider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/Registry.hpp"

#include <cmath>

ENGINE_REGISTER(Enemy) {
    t.field("moveSpeed", &Enemy::moveSpeed);
    t.field("moveSpeedVertical", &Enemy::moveSpeedVertical);
    t.field("dontRandomSpeed", &Enemy::dontRandomSpeed);
    t.field("WaterKill", &Enemy::WaterKill);
    t.field("killWait", &Enemy::killWait);
    t.field("AgainWait", &Enemy::AgainWait);
    t.field("KillPicture", &Enemy::KillPicture);
    t.field("gameObjectToInstantiate", &Enemy::gameObjectToInstantiate);
    t.field("folowPlayerVertical", &Enemy::folowPlayerVertical);
    t.field("folowPlayerHorizonlal", &Enemy::folowPlayerHorizonlal);
    t.field("folowPlayerHorizonlalDistance", &Enemy::folowPlayerHorizonlalDistance);
    t.field("OneDirection", &Enemy::OneDirection);
    t.field("killCount", &Enemy::killCount);
    t.field("coinPickUpSFX", &Enemy::coinPickUpSFX);
    t.field("scoreValue", &Enemy::scoreValue);
    t.field("DoExit", &Enemy::DoExit);
    t.field("KillDynamic", &Enemy::KillDynamic);
    t.field("nextFreez", &Enemy::nextFreez);
    t.field("freezPicture", &Enemy::freezPicture);
    t.field("ForceDestroyTime", &Enemy::ForceDestroyTime);
    t.reading("killed", &Enemy::killed);
}

namespace {

constexpr engine::Color red{1, 0, 0, 1};
constexpr engine::Color white{1, 1, 1, 1};

// Takes the object's own colliders first, then goes down through the children. A child switched
// off is skipped with everything below it.
void collectColliders(const engine::Object& object, std::vector<engine::Collider*>& out) {
    for (auto* c : object.getAll<engine::Collider>())
        out.push_back(c);
    for (engine::Object* child : object.transform().children())
        if (child->activeSelf())
            collectColliders(*child, out);
}

// Unlike collectColliders(), this includes children that are switched off.
void collectDescendants(const engine::Object& object, std::vector<engine::Ref<engine::Object>>& out) {
    for (engine::Object* child : object.transform().children()) {
        out.emplace_back(child);
        collectDescendants(*child, out);
    }
}

} // namespace

// An x scale of exactly 0 counts as facing left.
bool Enemy::IsFacingRight() const {
    return transform().localScale().x > 0;
}

void Enemy::onFirstFrame() {
    myRigidBody = object().get<engine::Rigidbody>();
    if (myRigidBody)
        bodyType = myRigidBody->bodyType();
    // Only children: the marker switches its own object off.
    for (engine::Object* child : transform().children())
        if (child->activeSelf())
            if (auto* marker = child->getInChildren<EnemyDynamicCollider>()) {
                // Switched off before the colliders are gathered below, so those under the marker
                // are skipped and keep their enabled state until dropCorpse() needs them.
                dynamicCollider = marker;
                marker->object().setActive(false);
                break;
            }
    // Edge colliders stay off until Again() enables them, first of all for a frozen block.
    for (engine::Collider* c : collidersInChildren())
        if (dynamic_cast<engine::EdgeCollider*>(c))
            c->setEnabled(false);
    player = world().find<Player>();
    playerMask_ = world().layers().mask({"Player"});
}

void Enemy::onPhysicsStep() {
    Player* him = player.get();
    // Without a living player the enemy gets no new velocity and cannot be hit.
    if (!him || !him->IsAlive())
        return;
    if (!killed) {
        // bodyIsStatic() is also true when there is no body, which is why Move() uses myRigidBody
        // without testing it.
        if (!bodyIsStatic() && moveSpeed > 0)
            Move();
        if (freez)
            FaceFrozenBlock();
    }
    Killed();
}

void Enemy::Move() {
    const engine::Vec3 me = transform().position();
    const engine::Vec3 him = player->transform().position();
    if (folowPlayerHorizonlal) {
        const float dx = him.x - me.x;
        if ((dx > turnTowardDistance && !IsFacingRight()) || (dx < -turnTowardDistance && IsFacingRight()))
            TurnRound();
        // Between the two limits the last vertical direction stands, so the enemy does not flip
        // while roughly level with the player.
        const float dy = him.y - me.y;
        if (dy > turnTowardVertical)
            verticalDiriction = 1;
        else if (dy < -turnTowardVertical)
            verticalDiriction = -1;
    }

    float speed = moveSpeed;
    // Drawn anew at each step, so the speed varies during the walk and not just between enemies.
    if (!dontRandomSpeed)
        speed += world().random().range(randomSpeedMin, randomSpeedMax);
    engine::Vec2 velocity;
    // A patrolling enemy ties its vertical direction to its facing. With a speed of 3 and
    // moveSpeedVertical 2 it moves at (3, -2) facing right and (-3, 2) facing left, back along the
    // same slant.
    if (IsFacingRight()) {
        velocity.x = speed;
        if (!folowPlayerHorizonlal)
            verticalDiriction = -1;
    } else {
        velocity.x = -speed;
        if (!folowPlayerHorizonlal)
            verticalDiriction = 1;
    }
    velocity.y = moveSpeedVertical * static_cast<float>(verticalDiriction);
    myRigidBody->setVelocity(velocity);

    if (folowPlayerVertical) {
        // The field is updated with the body, so that Again() gives back a dynamic body and not
        // the type found on the first frame.
        myRigidBody->setBodyType(engine::BodyType::dynamic);
        bodyType = engine::BodyType::dynamic;
        myRigidBody->setGravityScale(0);
        // A player held still by a cutscene (static or kinematic body) is not chased.
        auto* hisBody = player->object().get<engine::Rigidbody>();
        if (hisBody && hisBody->bodyType() == engine::BodyType::dynamic) {
            // Replaces only the vertical part, using plain moveSpeed without the random share.
            // Inside the dead zone the velocity set above stands.
            if (him.y - me.y > chaseDeadZone)
                myRigidBody->setVelocity({velocity.x, moveSpeed});
            else if (me.y - him.y > chaseDeadZone)
                myRigidBody->setVelocity({velocity.x, -moveSpeed});
        }
    }
}

// A frozen block has a static body, so Move() no longer runs for it and this is what keeps it
// turned toward the player. The dead zone prevents flipping when he is straight above.
void Enemy::FaceFrozenBlock() {
    const float dx = player->transform().position().x - transform().position().x;
    if ((dx < -chaseDeadZone && IsFacingRight()) || (dx > chaseDeadZone && !IsFacingRight()))
        TurnRound();
}

void Enemy::TurnRound() {
    engine::Vec3 scale = transform().localScale();
    scale.x = -scale.x;
    transform().setLocalScale(scale);
}

void Enemy::onTriggerExit(engine::Collider& other) {
    // The parent lookup also covers colliders on the player's child objects.
    if (other.object().getInParent<Player>())
        return;
    if (folowPlayerHorizonlal || killed || moveSpeed <= 0 || OneDirection)
        return;
    // Leaving a patrol zone: face away from the way the enemy was going.
    faceBackFromZone(transform(), myRigidBody.get());
}

void Enemy::Killed() {
    if (killed)
        return;
    // The first polygon collider found acts as the hit sensor; without one, or with it disabled,
    // the enemy cannot be killed this way.
    auto* sensor = object().getInChildren<engine::PolygonCollider>();
    if (!sensor || !sensor->activeAndEnabled() || !sensor->touchesLayers(playerMask_))
        return;

    // Raised first, so the same contact is not counted again at the next step.
    killed = true;
    killCounter += 1;
    setBodyType(engine::BodyType::static_);
    CoinPickup::PlayPickUpSound(world(), coinPickUpSFX);
    // Points are given for each hit, not just the last.
    if (scoreValue > 0)
        if (auto* session = world().find<GamePlay>())
            session->AddToScore(scoreValue);
    // With killCount 2, the first hit gives 1 < 2 and leads to Again(), the second gives 2 < 2,
    // which is false, and ends the enemy. Player::KillEnemy() is called only for that last hit.
    if (killCounter < killCount) {
        startRoutine(Again());
        return;
    }
    switchOwnColliders(false);
    if (player)
        player->KillEnemy(object());
    startRoutine(DestroyMe());
}

engine::Routine Enemy::Again() {
    // The object's own colliders come twice, as they are both its own and among its children's.
    std::vector<engine::Collider*> found = ownColliders();
    for (engine::Collider* c : collidersInChildren())
        found.push_back(c);
    // Kept as Refs because a collider may disappear during the wait; they are tested before being
    // enabled again.
    const std::vector<engine::Ref<engine::Collider>> list(found.begin(), found.end());
    for (const auto& c : list)
        c->setEnabled(false);

    auto* sprite = object().get<engine::SpriteRenderer>();
    if (nextFreez && freezPicture) {
        if (auto* animator = object().get<engine::Animator>())
            animator->setEnabled(false);
        if (sprite)
            sprite->sprite = freezPicture;
        // Everything was switched off just above, so during the wait a frozen enemy has only its
        // edge colliders.
        for (const auto& c : list)
            if (dynamic_cast<engine::EdgeCollider*>(c.get()))
                c->setEnabled(true);
        freez = true;
    } else if (sprite) {
        sprite->color = red;
    }

    co_await engine::wait(AgainWait);

    killed = false;
    // A frozen enemy keeps its static body and picture from here on; another gets back its colour
    // and the body type it had.
    if (!nextFreez) {
        if (auto* s = object().get<engine::SpriteRenderer>())
            s->color = white;
        setBodyType(bodyType);
    }
    for (const auto& c : list)
        if (c)
            c->setEnabled(true);
}

engine::Routine Enemy::DestroyMe() {
    // With DoExit the wait moves to just before requestExit(), so WaterKill is removed and the
    // kill picture appears at once, and the stage ends killWait later.
    if (!DoExit)
        co_await engine::wait(killWait);
    if (WaterKill)
        world().remove(*WaterKill);

    if (!KillPicture) {
        if (DoExit) {
            co_await engine::wait(killWait);
            requestExit();
        }
        if (KillDynamic)
            dropCorpse();
        else
            world().remove(object());
    } else {
        // With a kill picture the object stays in the scene as a corpse, unless Timer() removes
        // it. The animator is disabled first so that it cannot replace the picture.
        if (auto* animator = object().get<engine::Animator>())
            animator->setEnabled(false);
        if (auto* sprite = object().get<engine::SpriteRenderer>())
            sprite->sprite = KillPicture;
        switchOwnColliders(false);
        std::vector<engine::Ref<engine::Object>> descendants;
        collectDescendants(object(), descendants);
        for (const auto& d : descendants)
            if (d)
                d->setActive(false);
        // Must follow the loop above: the marker's object is among the descendants just switched
        // off, and dropCorpse() switches it on again.
        if (KillDynamic)
            dropCorpse();
        if (DoExit) {
            co_await engine::wait(killWait);
            requestExit();
        } else if (ForceDestroyTime > 0) {
            startRoutine(Timer());
        }
    }

    // Despite the field's name nothing is created: an existing object is switched on, after the
    // waits above.
    if (gameObjectToInstantiate)
        gameObjectToInstantiate->setActive(true);
}

// Counts whole seconds by restarting itself after each wait. With ForceDestroyTime 3, currentTime
// goes 1, 2, 3 and the fourth call removes the object. The counting flag stops a second call from
// counting in parallel, and done limits the removal to one request.
engine::Routine Enemy::Timer() {
    if (!counting && currentTime < ForceDestroyTime) {
        counting = true;
        co_await engine::wait(1);
        counting = false;
        currentTime += 1;
        startRoutine(Timer());
    } else if (currentTime >= ForceDestroyTime && !done) {
        done = true;
        world().remove(object());
    }
}

std::vector<engine::Collider*> Enemy::ownColliders() const {
    return object().getAll<engine::Collider>();
}

// Includes the object's own colliders as well as those of its active children.
std::vector<engine::Collider*> Enemy::collidersInChildren() const {
    std::vector<engine::Collider*> out;
    collectColliders(object(), out);
    return out;
}

void Enemy::switchOwnColliders(bool on) {
    for (engine::Collider* c : ownColliders())
        c->setEnabled(on);
}

// The object's own colliders are off by now, so the marker's object is switched on before the body
// turns dynamic and starts to fall.
void Enemy::dropCorpse() {
    if (dynamicCollider)
        dynamicCollider->object().setActive(true);
    setBodyType(engine::BodyType::dynamic);
}

void Enemy::requestExit() {
    if (auto* exit = world().find<LevelExit>())
        exit->DoExit(false);
}

// Leaves the bodyType field alone, so that the static body set by a hit does not overwrite the
// type to restore.
void Enemy::setBodyType(engine::BodyType type) {
    if (myRigidBody)
        myRigidBody->setBodyType(type);
}

bool Enemy::bodyIsStatic() const {
    return !myRigidBody || myRigidBody->bodyType() == engine::BodyType::static_;
}
