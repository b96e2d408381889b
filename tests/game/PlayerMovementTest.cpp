/*
 * Plays the player's movement rules on a stage built in code and checks the state he ends up in. A
 * test places the ground, ladder, water or zone it needs, sets keys, axis overrides or stick
 * knobs, runs a number of 0.02 second frames, then reads velocity, gravity scale, mode flags,
 * animator flags or stick pictures. Axis overrides and knob positions stay until changed, so later
 * checks in a test build on earlier ones. Frame counts matter, because a mode, the collider size
 * and the stick pictures can follow one another a step apart.
 */
#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "PlayerTestWorld.hpp"
#include "Scripts/Settings.hpp"
#include "engine/prefs/PreferenceStore.hpp"

#include <gtest/gtest.h>
#include <optional>

using namespace engine;
using namespace player_test;
using Image = bl_Joystick::JoystickImage;

namespace {

// GoogleTest makes a new fixture for each test, so each starts with its own empty stage. Tests
// that loop over cases needing a fresh start build further StageWorld objects themselves.
class PlayerMovement : public ::testing::Test {
protected:
    // The progress tables belong to LevelManager and not to the stage, so a new fixture alone
    // would not reset them between tests.
    void SetUp() override { LevelManager::ResetProgressTables(); }

    StageWorld stage;

    // Both helpers dereference the lookup directly, so they need a player made by
    // StageWorld::player, which adds the Rigidbody and the Animator.
    Rigidbody& body(Player& p) { return *p.object().get<Rigidbody>(); }
    Animator& animator(Player& p) { return *p.object().get<Animator>(); }
};

// ---- Sticks -------------------------------------------------------------------------------------

TEST_F(PlayerMovement, MoveStickIsDigitalPastOneRadio) {
    stage.input.setPhone(true);
    stage.ground();
    Player& p = stage.player();
    Sticks s = stage.sticks(p);
    stage.frames(2);

    // With no stored setting Joystick2 jumps and Joystick1 moves.
    struct Case {
        float deflection;
        float speed;
    };
    // Deflections are in units of the stick's Radio, and the limit itself does not count: 1 gives
    // speed 0, 1.01 gives the full 10, and 5 gives no more than 10. deflect places the knob from
    // the rest centre, so the cases do not add up.
    for (Case c : {Case{1, 0}, Case{-1, 0}, Case{1.01f, 10}, Case{-1.01f, -10}, Case{0.5f, 0}, Case{5, 10}}) {
        deflect(*s.one, c.deflection, 0);
        stage.frames(1);
        EXPECT_FLOAT_EQ(body(p).velocity().x, c.speed) << "deflection " << c.deflection;
    }
}

TEST_F(PlayerMovement, JumpStickAsksForUpOrDownPastATenth) {
    stage.input.setPhone(true);
    Player& p = stage.player({0, 20}); // in the air: nothing uses the requests up
    Sticks s = stage.sticks(p);
    stage.frames(1);

    struct Case {
        float deflection;
        bool up, down;
    };
    // Exactly 0.1 asks for nothing and 0.11 asks for up. The cases run on one player, so the rows
    // at -0.1 and 0 also check that the request of the row before is withdrawn.
    for (Case c : {Case{0.1f, false, false}, Case{0.11f, true, false}, Case{-0.1f, false, false},
                   Case{-0.11f, false, true}, Case{0, false, false}}) {
        deflect(*s.two, 0, c.deflection);
        stage.frames(1);
        EXPECT_EQ(p.moveUp, c.up) << "deflection " << c.deflection;
        EXPECT_EQ(p.moveDown, c.down) << "deflection " << c.deflection;
    }
}

TEST_F(PlayerMovement, StoredStickSettingChoosesWhichStickJumps) {
    struct Case {
        std::optional<int> setting;
        int jumpStick; // 1 or 2
    };
    // Only a stored 1 gives the jump to Joystick1. No value, 0 and the unknown value 7 all leave
    // it on Joystick2.
    for (Case c : {Case{std::nullopt, 2}, Case{0, 2}, Case{1, 1}, Case{7, 2}}) {
        // The setting has to be in place before the player starts, so each case builds a new world
        // and registers its store before it makes the player.
        StageWorld w;
        PreferenceStore prefs(w.assets.root() / "prefs.db");
        // The empty case writes nothing, which tests a missing key and not a stored 0.
        if (c.setting)
            prefs.setInt(::Settings::SETTINGS_JOYSTICK_POSITION, *c.setting);
        w.world->setService(&prefs);
        w.input.setPhone(true);
        w.ground();
        Player& p = w.player();
        Sticks s = w.sticks(p);
        w.frames(2);

        // From here on the sticks go by their role, so the same checks serve both layouts.
        bl_Joystick& jump = c.jumpStick == 1 ? *s.one : *s.two;
        bl_Joystick& move = c.jumpStick == 1 ? *s.two : *s.one;
        EXPECT_EQ(p.jumpJoystic, c.jumpStick);
        // Pictures are compared as shared pointers, so this asks for the very object that the
        // stick was given, not for one with an equal path.
        EXPECT_EQ(jump.StickRect->object().get<UiImage>()->sprite, s.jumpImage);
        EXPECT_EQ(move.StickRect->object().get<UiImage>()->sprite, s.horizontalImage);
        EXPECT_TRUE(jump.isJumping);
        EXPECT_FALSE(move.isJumping);

        // The move stick moves; the jump stick's sideways deflection does nothing.
        deflect(jump, 5, 0);
        w.frames(1);
        EXPECT_FLOAT_EQ(w.world->find<Player>()->object().get<Rigidbody>()->velocity().x, 0);
        // The jump stick goes back to rest first, so the speed of 10 below can come from the move
        // stick alone.
        deflect(jump, 0, 0);
        deflect(move, 5, 0);
        w.frames(1);
        EXPECT_FLOAT_EQ(p.object().get<Rigidbody>()->velocity().x, 10);
    }
}

TEST_F(PlayerMovement, AnInactiveStickTurnsStickInputOff) {
    stage.input.setPhone(true);
    stage.ground();
    Player& p = stage.player();
    Sticks s = stage.sticks(p);
    stage.frames(2);
    deflect(*s.one, 5, 0);
    // The stick switched off here is the jump stick, yet the move stick, deflected to 5, stops
    // working too: stick input needs both.
    s.two->setEnabled(false);
    stage.frames(1);
    EXPECT_FLOAT_EQ(body(p).velocity().x, 0);
}

TEST_F(PlayerMovement, KeysAndStickAddUpOffPhones) {
    stage.ground();
    Player& p = stage.player();
    Sticks s = stage.sticks(p);
    stage.frames(2);

    // Phone mode is not set in this test, so both sources count: the axis gives 10, and the stick
    // adds another 10 to make 20.
    stage.input.setAxisOverride("Horizontal", 1);
    stage.frames(1);
    EXPECT_FLOAT_EQ(body(p).velocity().x, 10);
    deflect(*s.one, 5, 0);
    stage.frames(1);
    EXPECT_FLOAT_EQ(body(p).velocity().x, 20);

    // On phones the keys count for nothing.
    stage.input.setPhone(true);
    // The axis override and the knob are still where they were. Only the phone flag has changed,
    // so the remaining 10 is the stick's share.
    stage.frames(1);
    EXPECT_FLOAT_EQ(body(p).velocity().x, 10);
}

// ---- Jumping --------------------------------------------------------------------------------------

TEST_F(PlayerMovement, HeldJumpJumpsAgainOnlyAfterTheLock) {
    stage.ground();
    Player& p = stage.player();
    p.jumpSpeed = 3; // back on the ground long before the lock runs out
    stage.frames(5);

    // The override stays at 1 for the whole loop, so each jump after the first comes from holding
    // and not from a new press.
    stage.input.setAxisOverride("Jump", 1);
    std::vector<double> jumps;
    bool was = false;
    for (int i = 0; i < 100; ++i) {
        stage.frames(1);
        // Notes the time only when jumping turns from false to true. A jump that lasts several
        // frames is thus counted once.
        if (p.jumping && !was)
            jumps.push_back(stage.world->time().time);
        was = p.jumping;
    }
    // The 100 frames cover 2 seconds. Without this check the loop below would pass with nothing to
    // compare if there were fewer than two jumps.
    ASSERT_GE(jumps.size(), 3u);
    for (std::size_t i = 1; i < jumps.size(); ++i)
        EXPECT_GE(jumps[i] - jumps[i - 1], Player::jumpLockSeconds - 1e-6);
}

TEST_F(PlayerMovement, UpArrowJumpsFromTheGround) {
    stage.ground();
    Player& p = stage.player();
    stage.frames(5);
    stage.input.injectKey(Key::up, true);
    stage.frames(1);
    EXPECT_TRUE(p.jumping);
    // A lower bound and not an exact speed, since the value is read after the physics step has
    // run.
    EXPECT_GT(body(p).velocity().y, 30);
    EXPECT_FALSE(animator(p).getBool("KickJumping")); // no kick without isJumpKick
}

TEST_F(PlayerMovement, AnUpTapInAFrameWithoutAPhysicsStepStillJumps) {
    stage.ground();
    Player& p = stage.player();
    stage.frames(5);
    stage.input.injectKey(Key::up, true);
    // Calls the world directly because stage.frames would run a full 0.02 second step.
    stage.world->frame(0.001); // too short for a physics step
    ASSERT_EQ(stage.world->time().stepsThisFrame, 0);
    // stage.frames does this after each frame, so the test must do it by hand here. It ends the
    // key's "gone down" flag, and the next frame no longer sees a new press.
    stage.input.beginFrame();
    EXPECT_FALSE(p.jumping);
    stage.frames(1);
    EXPECT_TRUE(p.jumping) << "the tap carries over to the next step";
    EXPECT_GT(body(p).velocity().y, 30);
}

// ---- Climbing -------------------------------------------------------------------------------------

TEST_F(PlayerMovement, ClimbingAfterTheJumpThatTheFirstUpMakes) {
    stage.input.setPhone(true);
    // The ladder covers heights 5 to 15 and the player's body 8 to 10, with no ground below, so he
    // starts well inside it and his feet touch nothing else.
    stage.box("Ladder", "Climbing", {0, 10}, {2, 10}, true);
    Player& p = stage.player({0, 8});
    Sticks s = stage.sticks(p);
    stage.frames(3);
    ASSERT_TRUE(p.isClimbing);
    // With gravity off and no input he hangs still on the ladder.
    EXPECT_FLOAT_EQ(body(p).gravityScale(), 0);
    EXPECT_FLOAT_EQ(body(p).velocity().y, 0);
    EXPECT_TRUE(animator(p).getBool("IsClimbing"));
    // While he climbs, the jump stick steers up and down, so its picture and its isJumping flag
    // change with the mode.
    EXPECT_EQ(s.two->StickRect->object().get<UiImage>()->sprite, s.verticalImage);
    EXPECT_FALSE(s.two->isJumping);

    // The first up on the ladder is a jump whose speed Climb replaces with 0; climbing follows.
    deflect(*s.two, 0, 1);
    stage.frames(1);
    EXPECT_TRUE(p.jumping);
    EXPECT_FLOAT_EQ(body(p).velocity().y, 0);
    stage.frames(1);
    EXPECT_FLOAT_EQ(body(p).velocity().y, p.climbSpeed);

    deflect(*s.two, 0, -1);
    // Going down needs no extra step: the first frame after the knob moves already has the full
    // climbing speed.
    stage.frames(1);
    EXPECT_FLOAT_EQ(body(p).velocity().y, -p.climbSpeed);
}

TEST_F(PlayerMovement, LeavingTheLadderRestoresGravityAndTheJumpImage) {
    stage.input.setPhone(true);
    // A short ladder from 8 to 12, so that holding up soon carries him past its top.
    stage.box("Ladder", "Climbing", {0, 10}, {2, 4}, true);
    Player& p = stage.player({0, 9});
    Sticks s = stage.sticks(p);
    stage.frames(3);
    ASSERT_TRUE(p.isClimbing);

    deflect(*s.two, 0, 1);
    // The limit of 200 frames ends the loop even if he stays on the ladder, and the check after it
    // then reports the failure.
    for (int i = 0; i < 200 && p.isClimbing; ++i)
        stage.frames(1);
    EXPECT_FALSE(p.isClimbing);
    EXPECT_FALSE(animator(p).getBool("IsClimbing"));
    EXPECT_FLOAT_EQ(body(p).gravityScale(), gravity);
    stage.frames(1); // the images follow the mode the step before left
    // Holding up does not stop him from falling back to the ladder, so the mode is checked again.
    // In climbing mode the pictures below would be different ones.
    ASSERT_FALSE(p.isClimbing);
    EXPECT_EQ(s.two->StickRect->object().get<UiImage>()->sprite, s.jumpImage);
    EXPECT_TRUE(s.two->isJumping);
}

TEST_F(PlayerMovement, FeetOnTheGroundAtALadderAreNotClimbing) {
    stage.ground();
    // The ladder's lower end is at height 0, level with the top of the ground, so he touches both
    // at once and the ground wins.
    stage.box("Ladder", "Climbing", {0, 5}, {2, 10}, true);
    Player& p = stage.player();
    stage.frames(5);
    EXPECT_FALSE(p.isClimbing);
    EXPECT_FLOAT_EQ(body(p).gravityScale(), gravity);
}

// ---- Swimming ---------------------------------------------------------------------------------------

TEST_F(PlayerMovement, SwimmingStartsTheStepAfterTheWaterAndShrinksTheBody) {
    stage.box("Water", "Swimming", {0, 10}, {40, 10}, true);
    Player& p = stage.player({0, 9});
    auto& capsule = *p.object().get<CapsuleCollider>();
    auto& feet = *p.object().get<BoxCollider>();
    // Stops on the very frame that sets the mode. A fixed number of frames could run past it and
    // miss the moment when the capsule still has its full size.
    for (int i = 0; i < 10 && !p.isSwimming; ++i)
        stage.frames(1);
    ASSERT_TRUE(p.isSwimming);
    EXPECT_EQ(capsule.size(), capsuleSize) << "the first step in the water only sets the mode";

    stage.frames(1);
    // The height goes from 2 to 1. Shortened around its centre, the capsule ends half a unit
    // higher, and the feet box follows from -1 to -0.5.
    EXPECT_EQ(capsule.size(), (Vec2{capsuleSize.x, capsuleSize.y - 1}));
    EXPECT_EQ(feet.offset(), (Vec2{feetOffset.x, feetOffset.y + 0.5f}));
    EXPECT_TRUE(animator(p).getBool("IsSwim1"));
    EXPECT_FLOAT_EQ(body(p).gravityScale(), 0);

    // Without input the swimmer hovers.
    const float y = p.transform().position().y;
    stage.frames(25);
    EXPECT_NEAR(p.transform().position().y, y, 1e-3);
    EXPECT_FLOAT_EQ(body(p).velocity().y, 0);
}

TEST_F(PlayerMovement, SwimmingLastsAboveTheWaterUntilTheGround) {
    stage.ground();
    stage.box("Water", "Swimming", {20, 6}, {10, 4}, true);
    Player& p = stage.player({20, 6});
    stage.frames(5);
    ASSERT_TRUE(p.isSwimming);

    // Thrown up out of the water: still swimming, falling under normal gravity.
    p.transform().setPosition({20, 12});
    stage.frames(3);
    EXPECT_TRUE(p.isSwimming);
    EXPECT_TRUE(animator(p).getBool("IsSwim1"));
    EXPECT_FLOAT_EQ(body(p).gravityScale(), gravity);
    EXPECT_LT(body(p).velocity().y, 0);

    // Landing beside the pool ends it with the whole body back.
    p.transform().setPosition({0, 3});
    for (int i = 0; i < 100 && p.isSwimming; ++i)
        stage.frames(1);
    EXPECT_FALSE(p.isSwimming);
    EXPECT_FALSE(animator(p).getBool("IsSwim1"));
    EXPECT_EQ(p.object().get<CapsuleCollider>()->size(), capsuleSize);
    EXPECT_EQ(p.object().get<BoxCollider>()->offset(), feetOffset);
}

TEST_F(PlayerMovement, ALadderEndsSwimmingInTheSameStep) {
    stage.box("Water", "Swimming", {0, 10}, {40, 10}, true);
    Player& p = stage.player({0, 9});
    stage.frames(5);
    ASSERT_TRUE(p.isSwimming);
    // The ladder is created around a player who already swims, so he is in both areas and the
    // ladder has to win.
    stage.box("Ladder", "Climbing", {0, 10}, {2, 10}, true);
    // The loop ends on the first frame without swimming, so the checks below show that climbing
    // and the full capsule came in that same step.
    for (int i = 0; i < 5 && p.isSwimming; ++i)
        stage.frames(1);
    EXPECT_FALSE(p.isSwimming);
    EXPECT_TRUE(p.isClimbing);
    EXPECT_EQ(p.object().get<CapsuleCollider>()->size(), capsuleSize);
}

TEST_F(PlayerMovement, RunningInputBecomesSwimmingSpeed) {
    stage.input.setPhone(true);
    stage.box("Water", "Swimming", {0, 10}, {40, 10}, true);
    Player& p = stage.player({0, 9});
    Sticks s = stage.sticks(p);
    stage.frames(5);
    // Only the direction of the run carries over into the water: the speed becomes swimSpeed, not
    // the 10 he runs on the ground.
    deflect(*s.one, -5, 0);
    stage.frames(2);
    EXPECT_FLOAT_EQ(body(p).velocity().x, -p.swimSpeed);
    deflect(*s.two, 0, 1); // jump stick reads up/down while swimming
    stage.frames(2);
    EXPECT_FLOAT_EQ(body(p).velocity().y, p.swimSpeed);
}

// ---- Weightless -------------------------------------------------------------------------------------

TEST_F(PlayerMovement, WeightlessRisesAtTheZoneSpeedPlusInput) {
    stage.box("Zone", "NoGravity", {0, 10}, {40, 30}, true);
    Player& p = stage.player({0, 5});
    p.minGravityVirticalSpeed = 1;
    stage.frames(4);
    ASSERT_TRUE(p.isNoGravity);
    EXPECT_FLOAT_EQ(body(p).velocity().y, 1);
    EXPECT_FLOAT_EQ(body(p).gravityScale(), 0);
    EXPECT_TRUE(animator(p).getBool("IsRunning")) << "vertical motion counts as running";

    stage.input.setAxisOverride("Vertical", 1);
    stage.frames(1);
    // Input is added to the zone's own rise of 1, so he goes up faster than he goes down:
    // swimSpeed + 1 against swimSpeed - 1.
    EXPECT_FLOAT_EQ(body(p).velocity().y, p.swimSpeed + 1);
    stage.input.setAxisOverride("Vertical", -1);
    stage.frames(1);
    EXPECT_FLOAT_EQ(body(p).velocity().y, -p.swimSpeed + 1);

    // He still rises at the zone's speed after this, but the vertical motion no longer counts as
    // running.
    p.runVerticalGravity = false;
    stage.input.clearAxisOverride("Vertical");
    stage.frames(1);
    EXPECT_FALSE(animator(p).getBool("IsRunning"));
}

TEST_F(PlayerMovement, WeightlessLastsOutsideTheZoneUntilTheGround) {
    stage.ground();
    stage.box("Zone", "NoGravity", {20, 10}, {6, 6}, true);
    Player& p = stage.player({20, 9});
    stage.frames(4);
    ASSERT_TRUE(p.isNoGravity);
    // The zone covers x from 17 to 23, so this puts him outside it and in the air, where the mode
    // stays on but normal gravity returns.
    p.transform().setPosition({0, 12});
    stage.frames(3);
    EXPECT_TRUE(p.isNoGravity);
    EXPECT_FLOAT_EQ(body(p).gravityScale(), gravity);
    EXPECT_LT(body(p).velocity().y, 0);
    for (int i = 0; i < 100 && p.isNoGravity; ++i)
        stage.frames(1);
    EXPECT_FALSE(p.isNoGravity);
    // Standing on the ground his centre is at height 1. A centre below 1.5 shows that the mode
    // ended by landing and not in mid-air.
    EXPECT_LT(p.transform().position().y, 1.5f);
}

// ---- Facing and tilt ----------------------------------------------------------------------------------

TEST_F(PlayerMovement, FacesTheWayItRunsAndKeepsFacingWhenStopped) {
    stage.ground();
    Player& p = stage.player();
    stage.frames(2);
    stage.input.setAxisOverride("Horizontal", 1);
    stage.frames(2);
    EXPECT_LT(p.transform().localScale().x, 0) << "the art faces left: right is a negative scale";
    EXPECT_TRUE(animator(p).getBool("IsRunning"));
    stage.input.clearAxisOverride("Horizontal");
    stage.frames(2);
    // A speed of 0 must not be taken for a direction, or he would turn left each time he stops.
    EXPECT_LT(p.transform().localScale().x, 0);
    EXPECT_FALSE(animator(p).getBool("IsRunning"));
    stage.input.setAxisOverride("Horizontal", -1);
    stage.frames(2);
    EXPECT_GT(p.transform().localScale().x, 0);
    // He turns by mirroring his scale, so the rotation stays 0.
    EXPECT_FLOAT_EQ(p.transform().localRotation(), 0);
}

TEST_F(PlayerMovement, SwimmersTiltByTheirVerticalSpeed) {
    struct Case {
        float horizontal, vertical;
        float degrees;
    };
    // All rows fit side * 45 * (1 + vertical): right and up gives 45 * 2 = 90, left and level
    // gives -45, and right and down gives 45 * 0 = 0.
    for (Case c : {Case{1, 1, 90}, Case{-1, 1, -90}, Case{1, 0, 45}, Case{-1, 0, -45}, Case{1, -1, 0}}) {
        StageWorld w;
        w.box("Water", "Swimming", {0, 20}, {200, 30}, true);
        Player& p = w.player({0, 18});
        p.swimVertical = true;
        w.frames(5);
        ASSERT_TRUE(p.isSwimming);
        // The overrides are set once he swims, so the three frames that follow run wholly in
        // swimming mode.
        w.input.setAxisOverride("Horizontal", c.horizontal);
        w.input.setAxisOverride("Vertical", c.vertical);
        w.frames(3);
        EXPECT_FLOAT_EQ(p.transform().localRotation(), c.degrees) << c.horizontal << ", " << c.vertical;
    }
}

TEST_F(PlayerMovement, NoTiltWithoutSwimVertical) {
    stage.box("Water", "Swimming", {0, 20}, {200, 30}, true);
    Player& p = stage.player({0, 18});
    stage.frames(5);
    // The same water and upward input as in the tilt test, but swimVertical keeps its default, and
    // the body stays upright.
    stage.input.setAxisOverride("Vertical", 1);
    stage.frames(3);
    EXPECT_FLOAT_EQ(p.transform().localRotation(), 0);
}

// ---- First frame by stage -------------------------------------------------------------------------------

TEST_F(PlayerMovement, StageStoryTriggersOnTheFirstFrame) {
    struct Case {
        const char* scene;
        bool onPlane, holdingLina;
    };
    for (Case c :
         {Case{"Level 1_3", true, false}, Case{"Level 1_2", false, true}, Case{"Level 2_3", false, false}}) {
        StageWorld w({"Main Menu", c.scene});
        // The scene is loaded before the session and the player are made, so his first frame
        // already runs in the stage under test.
        ASSERT_TRUE(w.world->loadSceneNow(c.scene));
        w.world->create("Session").add<GamePlay>();
        Player& p = w.player();
        // One frame must be enough. Both flags are triggers, and the test's animation set has no
        // transitions that could use them up before they are read.
        w.frames(1);
        EXPECT_EQ(p.object().get<Animator>()->getBool("OnPlane"), c.onPlane) << c.scene;
        EXPECT_EQ(p.object().get<Animator>()->getBool("HoldingLina"), c.holdingLina) << c.scene;
    }
}

} // namespace
