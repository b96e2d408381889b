/*
 * Controls the player's movement, contacts and death. Each physics step Run turns sticks and keys
 * into a horizontal velocity and the moveUp and moveDown requests, which the jumping, climbing,
 * swimming and weightless methods then use; they share the body's gravity scale and give it back
 * only when no other mode needs it. Deadly contact goes through Die, which forgives it, opens a
 * revive offer or calls doDie. The offer is polled by a routine and ends in Revive, SkipLevel or
 * doDie, while offerOpen_ and dying_ keep further deaths out.
 */
#include "Scripts/Player.hpp"

#include "Joystick/bl_Joystick.hpp"
#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Ads/AdControllerAppo.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/GameReviveCanvas.hpp"
#include "Scripts/Grandfather.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/LevelMusic.hpp"
#include "Scripts/Settings.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/Registry.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

using engine::BodyType;
using Image = bl_Joystick::JoystickImage;

namespace {

// The smallest positive float: any motion at all counts as moving.
constexpr float epsilon = std::numeric_limits<float>::denorm_min();

// How much the capsule shortens and the feet box rises while swimming, units.
constexpr float swimCapsuleShrink = 1;
constexpr float swimFeetRaise = 0.5f;

// Sprite tints of a forgiven contact.
constexpr engine::Color red{1, 0, 0, 1};
constexpr engine::Color white{1, 1, 1, 1};

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

// ---- First frame and the physics step -----------------------------------------------------------

void Player::onFirstFrame() {
    // The collider size, feet offset and gravity scale read below are the values every mode
    // returns to, so they must be read before swimming or climbing changes them.
    currentDieCount = 0;
    myRigidbody = object().get<engine::Rigidbody>();
    myAnimator = object().get<engine::Animator>();
    myBodyCollider = object().get<engine::CapsuleCollider>();
    myFeetCollider = object().get<engine::BoxCollider>();
    if (myBodyCollider)
        myBodyColliderSize = myBodyCollider->size();
    if (myFeetCollider)
        myFeetColliderOffset = myFeetCollider->offset();
    if (myRigidbody)
        gravityStart = myRigidbody->gravityScale();
    if (!myRigidbody || !myBodyCollider || !myFeetCollider)
        engine::log::warning("Player: needs a Rigidbody, a CapsuleCollider and a BoxCollider on its object");

    if (GamePlay* gp = session()) {
        if (gp->ParentLevel() == 1 && gp->SubLevel() == 3 && myAnimator)
            myAnimator->setTrigger("OnPlane");
        if (gp->ParentLevel() == 1 && gp->SubLevel() == 2 && myAnimator)
            myAnimator->setTrigger("HoldingLina");
    }
}

// Only presses in frames without a physics step need remembering; in the others Run sees the key
// itself.
void Player::onFrame() {
    // Steps run at their own rate, so some frames have none: a tap of Up in such a frame would be lost.
    const engine::Input* input = world().service<engine::Input>();
    // While the game is paused (time scale 0) Up moves the pause menu's focus and is no jump.
    if (input && input->keyDown(engine::Key::up) && world().time().stepsThisFrame == 0 &&
        world().time().timeScale > 0)
        upTapPending_ = true;
}

// The order matters. Run must come first because it sets the requests the others read, and Jump
// may use up moveUp before Climb and Swim see it. NoGravity comes last, so its gravity and
// vertical speed win over those of climbing and swimming. The null test here is what lets most of
// these methods use the body and colliders unchecked.
void Player::onPhysicsStep() {
    if (!isAlive || !myRigidbody || !myBodyCollider || !myFeetCollider)
        return;
    Run();
    Jump();
    Climb();
    FlipSprite();
    Die(false);
    Swim();
    NoGravity();
}

// ---- Running, jumping, climbing, facing ---------------------------------------------------------

void Player::Run() {
    const engine::Input* input = world().service<engine::Input>();
    const bool phone = input && input->isPhone();
    // On a phone the keys are ignored altogether, here and for the vertical requests below.
    const float keySpeed = phone || !input ? 0 : input->axis("Horizontal") * runSpeed;

    float stickSpeed = 0;
    bool up = false;
    bool down = false;
    if (Joystick1 && Joystick2 && Joystick1->activeAndEnabled() && Joystick2->activeAndEnabled()) {
        // The preference is read only while jumpJoystic is 0. A position of 1 makes Joystick1 the
        // jump stick; any other value makes it Joystick2.
        if (jumpJoystic == 0)
            jumpJoystic = joystickPosition() == 1 ? 1 : 2;
        bl_Joystick& moveStick = jumpJoystic == 1 ? *Joystick2 : *Joystick1;
        bl_Joystick& jumpStick = jumpJoystic == 1 ? *Joystick1 : *Joystick2;

        // The move stick is digital: full speed past one Radio of deflection, none within it.
        const float h = moveStick.Horizontal();
        // A deflection of 1.2 gives the full runSpeed, one of 0.8 gives nothing.
        if (h > 1 || h < -1)
            stickSpeed = h > 0 ? runSpeed : -runSpeed;

        jumpStick.SetImage(isSwimming || isNoGravity || isClimbing ? Image::Vertical : Image::Jump);
        moveStick.SetImage(Image::Horizontal);

        const float v = jumpStick.Vertical();
        // Small vertical deflections up to 0.1 either way are ignored, so a resting thumb asks for
        // nothing.
        if (v > 0.1f)
            up = true;
        else if (v < -0.1f)
            down = true;
    }
    // Overwritten each step, so a request from the step before does not linger.
    moveUp = up;
    moveDown = down;

    // Keys only ever add requests; they never clear what the sticks asked for.
    if (input && !phone) {
        // In these modes Up and Down are held directions and come from the Vertical axis;
        // otherwise only an upward request exists, and it means a jump.
        if (isSwimming || isClimbing || isNoGravity) {
            const float vertical = input->axis("Vertical");
            if (vertical > 0)
                moveUp = true;
            else if (vertical < 0)
                moveDown = true;
        } else if (input->axis("Jump") > 0 || input->keyDown(engine::Key::up) || upTapPending_) {
            moveUp = true;
        }
    }
    // Cleared whether or not it was used, so a remembered tap lasts for one step at most.
    upTapPending_ = false;
    // While this flag is set Up is swallowed. The first step without an Up request clears it, and
    // the next press counts again.
    if (upIgnoredUntilReleased_) {
        upIgnoredUntilReleased_ = moveUp;
        moveUp = false;
    }

    // Only the horizontal speed is replaced; the vertical one is kept so that falls and jumps go
    // on.
    if (isDynamic())
        myRigidbody->setVelocity({keySpeed + stickSpeed, myRigidbody->velocity().y});

    // Climb and Swim set IsRunning themselves, so it is left alone in those modes.
    if (isStatic() || isSwimming || isClimbing)
        return;
    const engine::Vec2 v = myRigidbody->velocity();
    bool running = std::fabs(v.x) > epsilon;
    // Vertical drifting without gravity counts as running only where runVerticalGravity is set.
    if (!running)
        running = runVerticalGravity && isNoGravity && std::fabs(v.y) > epsilon;
    if (myAnimator)
        myAnimator->setBool("IsRunning", running);
}

void Player::Jump() {
    // The feet may still touch the ground for some steps after takeoff. Without this lock each of
    // those steps would add jumpSpeed again.
    if (jumping)
        return;
    if (!isGrounded())
        return;
    // Done on each grounded step, even without a jump; Climb, Swim and NoGravity run later and set
    // their own scale if they apply.
    myRigidbody->setGravityScale(gravityStart);
    if (!moveUp)
        return;

    jumping = true;
    if (isJumpKick && !isClimbing && !isSwimming && !isNoGravity && isEnemyAround() && myAnimator)
        myAnimator->setTrigger("KickJumping");
    const engine::Vec2 v = myRigidbody->velocity();
    // The jump is added to the current vertical speed: falling at 2 with a jumpSpeed of 10 leaves
    // 8 upward.
    myRigidbody->setVelocity({v.x, v.y + jumpSpeed});
    // The request is used up, so later methods in this step do not read it as moving up. On a
    // ladder Climb then replaces the jump's vertical speed with 0, and the next step climbs.
    moveUp = false;
    startRoutine(AfterJump());
}

engine::Routine Player::AfterJump() {
    co_await engine::wait(jumpLockSeconds);
    jumping = false;
}

void Player::Climb() {
    if (isStatic())
        return;
    const auto& layers = world().layers();
    // Both conditions are needed: with his feet on the ground he walks past the foot of a ladder
    // instead of holding on to it.
    if (myBodyCollider->touchesLayers(layers.mask({"Climbing"})) &&
        !myFeetCollider->touchesLayers(layers.mask({"Ground"}))) {
        isClimbing = true;
        if (myAnimator) {
            myAnimator->setBool("IsClimbing", true);
            myAnimator->setBool("IsRunning", false);
        }
        // Without gravity he hangs still when neither direction is asked for. If both are, up
        // wins.
        myRigidbody->setGravityScale(0);
        const float vy = moveUp ? climbSpeed : (moveDown ? -climbSpeed : 0);
        myRigidbody->setVelocity({myRigidbody->velocity().x, vy});
    } else {
        isClimbing = false;
        if (myAnimator)
            myAnimator->setBool("IsClimbing", false);
        // Swimming and weightlessness keep their own gravity scale, so leaving a ladder must not
        // undo it.
        if (!isSwimming && !isNoGravity)
            myRigidbody->setGravityScale(gravityStart);
    }
}

void Player::FlipSprite() {
    const engine::Vec2 v = myRigidbody->velocity();
    engine::Vec3 scale = transform().localScale();
    // A still body keeps its last facing; only the sign of the scale changes, never its size.
    if (std::fabs(v.x) > epsilon) {
        // The art faces left: a negative x scale faces right.
        scale.x = v.x > 0 ? -std::fabs(scale.x) : std::fabs(scale.x);
        if (scale != transform().localScale())
            transform().setLocalScale(scale);
    }

    // Starts at 0 so that leaving the water or grabbing a ladder turns him upright again.
    float degrees = 0;
    if (isSwimming && swimVertical && !isClimbing) {
        // Facing comes from the scale, so it is known even at zero horizontal speed. Facing right,
        // a vertical speed of 3 tilts him 90 degrees, 0.5 tilts him 45, and -3 leaves him at 0.
        const bool facingRight = scale.x < 0;
        if (v.y > 1)
            degrees = facingRight ? 90 : -90;
        else if (v.y < -1)
            degrees = 0;
        else
            degrees = facingRight ? 45 : -45;
    }
    if (transform().localRotation() != degrees)
        transform().setLocalRotation(degrees);
}

// ---- Swimming and weightless ----------------------------------------------------------------------

void Player::Swim() {
    // isAlive is tested again because Die ran earlier in the same step and may have cleared it.
    if (!isAlive || isStatic())
        return;
    const auto& layers = world().layers();
    const bool inWater = myBodyCollider->touchesLayers(layers.mask({"Swimming"}));

    // Swimming starts at the end of this method, so its handling begins one step after the water
    // is touched. Leaving the water does not end it: he falls in the swimming pose until
    // isGrounded is true.
    if (isSwimming) {
        if (myAnimator) {
            myAnimator->setBool("IsSwim1", true);
            myAnimator->setBool("IsRunning", false);
        }
        // Computed from the starting values, not the current ones, so repeated steps do not shrink
        // the capsule further: a height of 3 stays at 2, and a feet offset of -1 stays at -0.5.
        const engine::Vec2 swimSize{myBodyColliderSize.x, myBodyColliderSize.y - swimCapsuleShrink};
        if (myBodyCollider->size() != swimSize)
            myBodyCollider->setSize(swimSize);
        const engine::Vec2 swimFeet{myFeetColliderOffset.x, myFeetColliderOffset.y + swimFeetRaise};
        if (myFeetCollider->offset() != swimFeet)
            myFeetCollider->setOffset(swimFeet);
        myRigidbody->setGravityScale(inWater ? swimGravity : gravityStart);

        // Running input becomes swimming speed; out of the water the body falls as it will.
        const engine::Vec2 v = myRigidbody->velocity();
        // Only the direction Run chose is kept, so the speed in water does not depend on runSpeed.
        const float vx = v.x == 0 ? 0 : (v.x > 0 ? swimSpeed : -swimSpeed);
        float vy = v.y;
        if (inWater)
            vy = moveUp ? swimSpeed : (moveDown ? -swimSpeed : 0);
        myRigidbody->setVelocity({vx, vy});

        // Ground or a ladder ends the swim, and the return keeps the test below from starting it
        // again in this step. If his body is still in the water, the next step does.
        if (isGrounded()) {
            isSwimming = false;
            if (myAnimator)
                myAnimator->setBool("IsSwim1", false);
            myRigidbody->setGravityScale(gravityStart);
            restoreColliders();
            return;
        }
    }

    if (inWater || isSwimming) {
        isSwimming = true;
    } else {
        if (myAnimator)
            myAnimator->setBool("IsSwim1", false);
        // Normal gravity returns only when climbing and weightlessness do not hold the scale
        // either.
        if (!isClimbing && !isNoGravity)
            myRigidbody->setGravityScale(gravityStart);
    }
}

void Player::NoGravity() {
    if (!isAlive)
        return;
    const auto& layers = world().layers();
    const bool inZone = myBodyCollider->touchesLayers(layers.mask({"NoGravity"}));

    // Like swimming, this mode outlasts its zone: outside it normal gravity pulls him until he is
    // grounded, and only then is the flag cleared.
    if (isNoGravity) {
        myRigidbody->setGravityScale(inZone ? swimGravity : gravityStart);
        const engine::Vec2 v = myRigidbody->velocity();
        float vy = v.y;
        // minGravityVirticalSpeed is a constant drift. With a swimSpeed of 5 and a drift of -1, up
        // gives 4, no input gives -1 and down gives -6.
        if (inZone)
            vy = (moveUp ? swimSpeed : (moveDown ? -swimSpeed : 0)) + minGravityVirticalSpeed;
        if (!isStatic())
            myRigidbody->setVelocity({v.x, vy});

        if (isGrounded()) {
            isNoGravity = false;
            myRigidbody->setGravityScale(gravityStart);
            return;
        }
    }

    if (inZone || isNoGravity)
        isNoGravity = true;
    else if (!isClimbing && !isSwimming)
        myRigidbody->setGravityScale(gravityStart);
}

void Player::restoreColliders() {
    myBodyCollider->setSize(myBodyColliderSize);
    myFeetCollider->setOffset(myFeetColliderOffset);
}

// ---- Death, revive, kills -------------------------------------------------------------------------

void Player::Die(bool forceDie) {
    // A death is handled once: an open offer or a running death sequence ignores every further call.
    if (offerOpen_ || dying_)
        return;
    // Contact counts only when the capsule or the feet touch a deadly layer, and not while the
    // body is static, as during an offer or the KillQrsh pause. A forced death skips this test.
    if (!forceDie) {
        const std::uint32_t deadly = world().layers().mask({"Enemy", "Hazards"});
        const bool touching = (myBodyCollider && myBodyCollider->touchesLayers(deadly)) ||
                              (myFeetCollider && myFeetCollider->touchesLayers(deadly));
        if (!touching || isStatic())
            return;
    }
    // During the red tint after a forgiven contact nothing kills, not even a forced death.
    if (tringAgain)
        return;
    // With TryB4DieCount 2, the first two contacts are forgiven and the third goes on to the offer
    // or death. Forced deaths are not forgiven.
    if (!forceDie && currentDieCount < TryB4DieCount) {
        startRoutine(TryAgain());
        return;
    }

    GamePlay* gp = session();
    bool skip = false;
    // A handler decides if there is one: false means death, true an offer to revive. Without a
    // handler an offer is made only on the last life with the next level unlocked, and then it is
    // to skip the level.
    if (!onAskForRevive.empty()) {
        if (!onAskForRevive.raise()) {
            doDie();
            return;
        }
    } else if (gp && gp->GetPlayerLives() == 1 && gp->isUnlockNextLevel()) {
        skip = true;
    } else {
        doDie();
        return;
    }

    GameReviveCanvas* canvas = gp ? gp->object().getInChildren<GameReviveCanvas>(true) : nullptr;
    if (!canvas) {
        // Nobody can answer an offer without the revive canvas: die as if it had been declined.
        engine::log::warning("Player: no revive canvas under the level session; the death goes on");
        doDie();
        return;
    }
    // Set before the routine starts, so deadly contact in the following steps cannot open a second
    // offer.
    offerOpen_ = true;
    canvas->ShowNewCanvas(skip);
    startRoutine(WaitForReviveResponse(skip));
}

// Leaves out contact and forgiveness, but a revive offer can still come first.
void Player::DoDie() {
    Die(true);
}

engine::Routine Player::TryAgain() {
    tringAgain = true;
    ++currentDieCount;
    auto* sprite = object().getInChildren<engine::SpriteRenderer>();
    // The renderer is held by Ref because it may be gone when the wait ends.
    engine::Ref<engine::SpriteRenderer> tinted = sprite;
    if (sprite)
        sprite->color = red;
    co_await engine::wait(tryAgainSeconds);
    if (tinted)
        tinted->color = white;
    tringAgain = false;
}

// Polls the canvas by starting itself anew after each wait until Response is not 0. An answer of 1
// accepts the offer; any other declines it and leads to doDie.
engine::Routine Player::WaitForReviveResponse(bool isSkip) {
    if (waitingForRevive)
        co_return;
    waitingForRevive = true;
    // Holds him in place; a static body is also skipped by Climb, Swim and the contact test in
    // Die.
    myRigidbody->setBodyType(BodyType::static_);
    if (myAnimator)
        myAnimator->setEnabled(false);

    GamePlay* gp = session();
    GameReviveCanvas* canvas = gp ? gp->object().getInChildren<GameReviveCanvas>(true) : nullptr;
    const int response = canvas ? canvas->Response : 0;
    if (response == 0) {
        // No answer yet: the stage stands still, with no time limit, until the user answers.
        setEnemiesBodyType(BodyType::static_);
        co_await engine::wait(revivePollSeconds);
        // Must be cleared before the restart, or the new routine would see it set and end at once.
        waitingForRevive = false;
        startRoutine(WaitForReviveResponse(isSkip));
        co_return;
    }

    if (myAnimator)
        myAnimator->setEnabled(true);
    if (response == 1) {
        // The ad controller keeps these listeners, so they hold a Ref and do nothing if the player
        // is gone when the advert ends.
        engine::Ref<Player> self = this;
        if (auto* ads = world().find<AdControllerAppo>()) {
            // Listeners from an earlier offer would otherwise act again, for example skipping a
            // level when a revive was earned.
            ads->onRewardContinue.removeAll();
            ads->onRewardCancle.removeAll();
            if (isSkip)
                ads->onRewardContinue.subscribe([self] {
                    if (self)
                        self->SkipLevel();
                });
            else
                ads->onRewardContinue.subscribe([self] {
                    if (self)
                        self->Revive();
                });
            ads->onRewardCancle.subscribe([self] {
                if (self)
                    self->doDie();
            });
            ads->StartAdReward();
        } else if (isSkip) {
            // Without an ad controller the flow goes on as with adverts switched off.
            SkipLevel();
        } else {
            Revive();
        }
    } else {
        doDie();
    }
    // The advert may still be running here; offerOpen_ stays set until its outcome arrives and
    // keeps Die from acting meanwhile.
    waitingForRevive = false;
}

// An offer comes before doDie, so isAlive and the colliders need no repair here. Forgiven contacts
// start again from 0.
void Player::Revive() {
    offerOpen_ = false;
    currentDieCount = 0;
    // He is moved while his body is still static, then released at the new place.
    if (!onRevivePosition.empty())
        transform().setPosition(onRevivePosition.raise());
    if (myRigidbody)
        myRigidbody->setBodyType(BodyType::dynamic);
    setEnemiesBodyType(BodyType::kinematic);
}

void Player::SkipLevel() {
    offerOpen_ = false;
    // Without a LevelExit in the scene only the offer is closed.
    if (auto* exit = world().find<LevelExit>())
        exit->DoExit(true);
}

void Player::doDie() {
    if (dying_)
        return;
    offerOpen_ = false;
    // A handler that returns true cancels the death before anything is switched off, and the
    // forgiven contacts start again.
    if (!onPlayerKilled.empty() && onPlayerKilled.raise()) {
        currentDieCount = 0;
        return;
    }
    dying_ = true;

    // With a picture for it, a swimmer's death leaves isAlive set and the colliders on until the
    // wait is over, so physics steps go on moving him. dying_ keeps contact from counting again.
    if (isSwimming && SwimDiePicture) {
        if (auto* sprite = object().getInChildren<engine::SpriteRenderer>())
            sprite->setSprite(SwimDiePicture);
        if (myAnimator)
            myAnimator->setEnabled(false);
        startRoutine(ProcessDeathAnimation(true));
        return;
    }

    // Stops the physics step's work at once. The body is made static as well, because without
    // colliders it would fall through the floor.
    isAlive = false;
    if (myBodyCollider)
        myBodyCollider->setEnabled(false);
    if (myFeetCollider)
        myFeetCollider->setEnabled(false);
    if (myRigidbody)
        myRigidbody->setBodyType(BodyType::static_);
    setEnemiesBodyType(BodyType::static_);
    startRoutine(ProcessDeathAnimation(false));
}

engine::Routine Player::ProcessDeathAnimation(bool pic) {
    if (!pic && myAnimator)
        myAnimator->setTrigger("Die");
    co_await engine::wait(deathSeconds);
    if (pic)
        isAlive = false;

    GamePlay* gp = session();
    // An odd number of lives goes straight on: from 5 lives the first loss has no advert, the loss
    // at 4 has one, and the loss at 3 has none. A missing session also takes the direct way.
    if (!gp || gp->GetPlayerLives() % 2 != 0) {
        playerDeath();
        co_return;
    }
    // Every second life lost is preceded by an interstitial; the life is taken when it is over.
    if (auto* ads = world().find<AdControllerAppo>()) {
        engine::Ref<Player> self = this;
        ads->onInterstitialContinue.removeAll();
        ads->onInterstitialContinue.subscribe([self] {
            if (self)
                self->playerDeath();
        });
        ads->StartAdInterstitial();
    } else {
        // Without an ad controller the flow goes on as with adverts switched off.
        playerDeath();
    }
}

void Player::playerDeath() {
    if (GamePlay* gp = session())
        gp->ProcessPlayerDeath();
}

void Player::KillEnemy(engine::Object& enemy) {
    const std::string name = lowerCase(enemy.name());
    // The name is compared in lower case and may have other text around it, so "Qrsh (2)" matches.
    // He stands still for that animation; other enemies are passed on to Grandfather.
    if (name.find("qrsh") != std::string::npos) {
        if (myRigidbody)
            myRigidbody->setBodyType(BodyType::static_);
        if (myAnimator)
            myAnimator->setTrigger("KillQrsh");
        startRoutine(KillQrshPause());
    } else {
        Grandfather::KillSoldierHouse(enemy);
    }
}

engine::Routine Player::KillQrshPause() {
    co_await engine::wait(killQrshSeconds);
    // A death or an open offer holds the body still; making it dynamic then drops him through the
    // floor (his colliders are off).
    if (myRigidbody && isAlive && !dying_ && !offerOpen_)
        myRigidbody->setBodyType(BodyType::dynamic);
}

void Player::PlayMusic(std::string name) {
    if (auto* music = world().find<LevelMusic>())
        music->PlayLevelMusic(std::move(name));
}

bool Player::isEnemyAround() {
    const engine::Vec3 me = transform().position();
    for (Enemy* enemy : world().findAll<Enemy>()) {
        if (enemy->IsKilled())
            continue;
        const engine::Vec3 at = enemy->transform().position();
        // The reach is a square, not a circle: with a distance of 2, an enemy 1.9 away on both
        // axes counts, though it is about 2.7 away in a straight line.
        if (std::fabs(at.x - me.x) < enemyDistanceToKick && std::fabs(at.y - me.y) < enemyDistanceToKick)
            return true;
    }
    return false;
}

// Looks the enemies up on each call, so new ones are included; those without a Rigidbody are
// skipped.
void Player::setEnemiesBodyType(BodyType type) {
    for (Enemy* enemy : world().findAll<Enemy>())
        if (auto* body = enemy->object().get<engine::Rigidbody>())
            body->setBodyType(type);
}

// ---- Helpers --------------------------------------------------------------------------------------

GamePlay* Player::session() const {
    return world().find<GamePlay>();
}

int Player::joystickPosition() const {
    auto* prefs = world().service<engine::PreferenceStore>();
    // Without a preference store the result 0 makes Run take Joystick2 as the jump stick.
    return prefs ? Settings::GetJoystickPosition(*prefs) : 0;
}

// A ladder counts as ground for the body, so touching one allows a jump and also ends swimming and
// weightlessness.
bool Player::isGrounded() const {
    const auto& layers = world().layers();
    return (myFeetCollider && myFeetCollider->touchesLayers(layers.mask({"Ground"}))) ||
           (myBodyCollider && myBodyCollider->touchesLayers(layers.mask({"Climbing"})));
}

// Not the opposite of isStatic: a kinematic body, or none at all, makes both false.
bool Player::isDynamic() const {
    return myRigidbody && myRigidbody->bodyType() == BodyType::dynamic;
}

bool Player::isStatic() const {
    return myRigidbody && myRigidbody->bodyType() == BodyType::static_;
}

void Player::onReport(nlohmann::json& report) {
    const engine::Vec3 p = transform().position();
    // Reports a default velocity when there is no body, so the report can be made before the first
    // frame too.
    const engine::Vec2 v = myRigidbody ? myRigidbody->velocity() : engine::Vec2{};
    report["player"] = {
        {"position", {p.x, p.y}},
        {"velocity", {v.x, v.y}},
        {"isClimbing", isClimbing},
        {"isSwimming", isSwimming},
        {"isNoGravity", isNoGravity},
        {"alive", isAlive},
        {"currentDieCount", currentDieCount},
    };
}

ENGINE_REGISTER(Player) {
    t.field("Joystick1", &Player::Joystick1);
    t.field("Joystick2", &Player::Joystick2);
    t.field("runSpeed", &Player::runSpeed);
    t.field("jumpSpeed", &Player::jumpSpeed);
    t.field("swimSpeed", &Player::swimSpeed);
    t.field("minGravityVirticalSpeed", &Player::minGravityVirticalSpeed);
    t.field("swimVertical", &Player::swimVertical);
    t.field("swimGravity", &Player::swimGravity);
    t.field("isJumpKick", &Player::isJumpKick);
    t.field("TryB4DieCount", &Player::TryB4DieCount);
    t.field("SwimDiePicture", &Player::SwimDiePicture);
    t.field("runVerticalGravity", &Player::runVerticalGravity);
    t.reading("grounded", &Player::isGrounded);
    t.reading("isAlive", &Player::isAlive);
    t.reading("isClimbing", &Player::isClimbing);
    t.reading("isSwimming", &Player::isSwimming);
    t.reading("isNoGravity", &Player::isNoGravity);
    t.operation("DoDie", &Player::DoDie);
    t.operation("Die", &Player::Die);
    t.operation("Revive", &Player::Revive);
    t.operation("SkipLevel", &Player::SkipLevel);
    t.operation("PlayMusic", &Player::PlayMusic);
}
