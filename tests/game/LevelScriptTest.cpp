/*
 * Checks how a stage intro freezes the player, plays its animation and lets him go, and two
 * neighbouring helpers: the guarded routine and the reversal of jump markers. IntroStage runs the
 * stage script itself, which picks from the lives whether to play; SkipStage has no stage script,
 * so a test starts PlayIntro with a length of its own choosing. Tests step the world by frames or
 * seconds and inject input between steps. The body type is the shared signal: static while the
 * player is frozen, dynamic once he is released.
 */
#include "Scripts/Levels/LevelScript.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "PlayerTestWorld.hpp"
#include "Scripts/JumpHere.hpp"
#include "Scripts/Levels/Level2_3.hpp"
#include "engine/anim/Animation.hpp"
#include "engine/scene/ObjectSwitch.hpp"

#include <gtest/gtest.h>

using namespace engine;
using namespace player_test;

namespace {

// The player with the intro triggers in his animation set, standing on ground in a hazard area, a
// level session with the given lives, and the stage script of 2_3 (an intro of 4.8 s that ends with
// the player placed at (27, 45, 0)).
struct IntroStage : StageWorld {
    GamePlay* session = nullptr;
    Ref<Player> boy;
    Rigidbody* body = nullptr;
    Animator* animator = nullptr;

    // The order matters: the session with its lives and the player with his animation set exist
    // before Level2_3 is added, because the script's choice depends on the lives and its trigger
    // has to be a parameter of the set.
    explicit IntroStage(int lives) {
        // With no transitions in this set, no state change reacts to a trigger, so a test can
        // still read it with getBool after the frame that set it.
        assets.write("Animations/Intro.json",
                     R"({"parameters": {"Level2_3_intro": "trigger", "Die": "trigger",
            "IsRunning": false, "IsClimbing": false, "IsSwim1": false},
            "default": "idle", "states": {"idle": {"frames": ["Art/test.art#dot"]}}, "transitions": []})");
        session = &world->create("GamePlay").add<GamePlay>();
        session->playerLives = lives;
        ground();
        // Ground for the place the intro puts him, so he stands still there.
        box("Ledge", "Ground", {27, 39}, {10, 10}, false);
        boy = &player({0, 0});
        body = boy->object().get<Rigidbody>();
        animator = boy->object().get<Animator>();
        std::string error;
        animator->setAnimationSet(AnimationSet::loadAsset(world->assets(), "Animations/Intro", error));
        world->create("Level2_3").add<Level2_3>();
    }
    Vec3 position() const { return boy->transform().position(); }
};

class LevelScript : public ::testing::Test {
protected:
    // The progress tables belong to the LevelManager class and not to a world, so they would carry
    // over from one test to the next without this.
    void SetUp() override { LevelManager::ResetProgressTables(); }
};

TEST_F(LevelScript, TheIntroPlaysOnlyAboveFourLives) {
    struct Case {
        int lives;
        bool plays;
    };
    // 4 and 5 are the two sides of the limit, 1 and 6 lie further out. Each case builds its own
    // world, so a freeze from one case cannot reach the next.
    for (const Case c : {Case{5, true}, Case{4, false}, Case{6, true}, Case{1, false}}) {
        SCOPED_TRACE(c.lives);
        IntroStage stage(c.lives);
        stage.frames(1);
        // The trigger and the freeze both come within the first frame.
        EXPECT_EQ(stage.animator->getBool("Level2_3_intro"), c.plays);
        EXPECT_EQ(stage.body->bodyType(), c.plays ? BodyType::static_ : BodyType::dynamic);
        if (c.plays) {
            EXPECT_NEAR(stage.position().x, 0, 1e-4);
        } else {
            // Skipped: what the release does happens at once, and the player is free.
            EXPECT_NEAR(stage.position().x, 27, 0.05);
            EXPECT_NEAR(stage.position().y, 45, 0.05);
        }
    }
}

// Brackets the release from both sides. After 1 + 238 = 239 frames only 4.78 s have passed and he
// must still be frozen at his start; after 242 frames, 4.84 s, he must be free at the new place.
// The three-frame step leaves room for rounding in the summed frame times.
TEST_F(LevelScript, TheIntroReleasesOnTheFirstFrameAfterItsWait) {
    IntroStage stage(5);
    stage.frames(1);
    // 4.8 s at 0.02 s a frame: frame 240 after the first one reaches the wait.
    stage.frames(238);
    EXPECT_EQ(stage.body->bodyType(), BodyType::static_);
    EXPECT_NEAR(stage.position().x, 0, 1e-4);
    stage.frames(3);
    EXPECT_EQ(stage.body->bodyType(), BodyType::dynamic);
    EXPECT_NEAR(stage.position().x, 27, 0.05);
    EXPECT_NEAR(stage.position().y, 45, 0.05);
}

TEST_F(LevelScript, DuringTheIntroOnlyAForcedDeathKills) {
    IntroStage stage(5);
    // The hazard covers the spot where the player is frozen, so he is in touch with it for the
    // whole second, 50 frames. Both isAlive and the lives are checked, as a death could show in
    // either.
    stage.box("Spikes", "Hazards", {0, 1}, {3, 3}, true);
    stage.seconds(1);
    EXPECT_TRUE(stage.boy->isAlive) << "a hazard must not hurt a frozen player";
    EXPECT_EQ(stage.session->playerLives, 5);

    // Calls the death directly instead of going through a hazard contact. The freeze blocks only
    // the contact, so this must still work during the intro.
    stage.boy->DoDie();
    EXPECT_FALSE(stage.boy->isAlive);
    EXPECT_TRUE(stage.animator->getBool("Die"));
}

TEST_F(LevelScript, FreezeAndReleaseLeaveAMissingPlayerAlone) {
    // Null is an accepted argument for all three helpers. The first two have no result to compare,
    // so returning at all is what is tested; the third must answer false.
    level_script::FreezeForIntro(nullptr, "Level2_3_intro");
    level_script::ReleaseAfterIntro(nullptr);
    EXPECT_FALSE(level_script::PlaysIntro(nullptr));
}

// Starts a guarded routine every frame and counts what it does.
class Ticker : public Script {
public:
    bool ticking = false;
    int acts = 0;
    int actsAgain = 0;
    std::size_t mostRunning = 0;

protected:
    void onFrame() override {
        // The flag is shared with the routine, which holds it true while it runs; that is how a
        // start made on a busy frame is turned away. The count is read right after the start, so
        // turned-away routines that lingered would push mostRunning above 1.
        startRoutine(level_script::GuardedRoutine(
            ticking, 0.1, [this] { ++acts; }, [this] { ++actsAgain; }));
        mostRunning = std::max(mostRunning, routineCount());
    }
};

// A player whose intro animation runs 11 s and then hands over to "after".
struct SkipStage : StageWorld {
    Ref<Player> boy;
    Animator* animator = nullptr;

    SkipStage() {
        assets.write("Animations/Skip.json",
                     R"({"parameters": {"Intro": "trigger", "Die": "trigger", "IsRunning": false,
            "IsClimbing": false, "IsSwim1": false}, "default": "idle",
            "states": {"idle": {"frames": ["Art/test.art#dot"]},
                       "intro": {"frames": ["Art/test.art#dot"], "length": 11, "loop": false},
                       "after": {"frames": ["Art/test.art#dot"]}},
            "transitions": [{"from": "any", "to": "intro", "when": {"Intro": true}},
                            {"from": "intro", "to": "after", "exitTime": "end"}]})");
        // This system moves the animator's clock. Without it the state "intro" would never reach
        // its end and "after" could not follow, and events placed in an animation would not fire.
        world->addSystem<Animation>(*world);
        ground();
        boy = &player({0, 0});
        animator = boy->object().get<Animator>();
        std::string error;
        animator->setAnimationSet(AnimationSet::loadAsset(world->assets(), "Animations/Skip", error));
    }
    BodyType bodyType() const { return boy->object().get<Rigidbody>()->bodyType(); }
};

TEST_F(LevelScript, ALongIntroIsSkippedByJumpOrATapAfterItsFirstSecond) {
    enum class Press { space, tap };
    struct Case {
        const char* name;
        double introSeconds, pressAt;
        Press press;
        bool skips;
    };
    // The 12 s and 8 s rows bound the length from which an intro can be skipped, without fixing
    // the exact limit. The 0.5 s and 2 s presses do the same for the opening second in which
    // presses do not count.
    const Case cases[] = {
        {"jump after the first second", 12, 2, Press::space, true},
        {"a tap after the first second", 12, 2, Press::tap, true},
        {"jump within the first second", 12, 0.5, Press::space, false},
        {"a short intro", 8, 2, Press::space, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkipStage stage;
        stage.boy->startRoutine(level_script::PlayIntro(stage.boy, "Intro", c.introSeconds));
        stage.seconds(c.pressAt);
        if (c.press == Press::space)
            stage.input.injectKey(Key::space, true);
        else
            stage.input.injectTouch(0, TouchPhase::began, {100, 100});
        stage.frames(2);
        stage.input.injectKey(Key::space, false);
        stage.input.injectTouch(0, TouchPhase::ended, {100, 100});
        // No frame has run since the key and the finger were let go, so the body still shows the
        // effect of the press alone.
        EXPECT_EQ(stage.bodyType(), c.skips ? BodyType::dynamic : BodyType::static_);
        if (c.skips) {
            EXPECT_EQ(stage.animator->currentState(), "after") << "where a played intro leaves him";
        }
    }
}

TEST_F(LevelScript, AJumpHeldFromTheIntroStartMustBePressedAgainToSkip) {
    SkipStage stage;
    // The key goes down before the routine starts, so PlayIntro never sees it go down. Three
    // seconds is well past the opening second, which leaves the lack of a new press as the reason
    // he stays frozen.
    stage.input.injectKey(Key::space, true);
    stage.boy->startRoutine(level_script::PlayIntro(stage.boy, "Intro", 12));
    stage.seconds(3);
    EXPECT_EQ(stage.bodyType(), BodyType::static_);
    stage.input.injectKey(Key::space, false);
    // One frame with the key up is needed, or the next press would look like the same hold going
    // on.
    stage.frames(1);
    stage.input.injectKey(Key::space, true);
    stage.frames(2);
    EXPECT_EQ(stage.bodyType(), BodyType::dynamic);
}

TEST_F(LevelScript, TheJumpThatSkipsAnIntroOnlySkipsIt) {
    SkipStage stage;
    stage.boy->startRoutine(level_script::PlayIntro(stage.boy, "Intro", 12));
    stage.seconds(2);
    // Held well past the release and the jump lock: the skip press never lifts him.
    stage.input.injectKey(Key::space, true);
    stage.seconds(1);
    EXPECT_EQ(stage.bodyType(), BodyType::dynamic);
    EXPECT_NEAR(stage.boy->transform().position().y, 1, 0.05) << "still on the ground";
    // Height and flag are checked together: he must neither have left the ground nor be marked as
    // jumping while the skip key is still down.
    EXPECT_FALSE(stage.boy->jumping);

    stage.input.injectKey(Key::space, false);
    stage.frames(1);
    stage.input.injectKey(Key::space, true);
    stage.frames(3);
    EXPECT_TRUE(stage.boy->jumping) << "a new press jumps";
    EXPECT_GT(stage.boy->transform().position().y, 1.1);
}

TEST_F(LevelScript, TheIntrosCaptionsLeaveWithItsReleasePlayedOrSkipped) {
    struct Case {
        const char* name;
        double introSeconds;
        bool skip;
    };
    for (const Case c : {Case{"played", 4, false}, Case{"skipped", 12, true}}) {
        SCOPED_TRACE(c.name);
        SkipStage stage;
        // As a scene makes them: the first caption shown from the start, the second brought in by its
        // switch's own clock at 10.9 s.
        stage.assets.write("Animations/Late.json",
                           R"({"parameters": {}, "default": "wait", "states": {"wait": {"length": 11,
            "loop": false, "events": [{"time": 10.9, "call": "SwitchOn"}]}}, "transitions": []})");
        Object& first = stage.world->create("First");
        Object& late = stage.world->create("Late");
        late.setActive(false);
        stage.world->create("Intro Caption").add<ObjectSwitch>().targets = {&first};
        Object& lateCaption = stage.world->create("Intro Caption 2");
        lateCaption.add<ObjectSwitch>().targets = {&late};
        std::string error;
        lateCaption.add<Animator>().setAnimationSet(
            AnimationSet::loadAsset(stage.world->assets(), "Animations/Late", error));
        // If the set failed to load, the second caption would never be switched on and the last
        // check would pass without testing anything.
        ASSERT_EQ(error, "");

        stage.boy->startRoutine(level_script::PlayIntro(stage.boy, "Intro", c.introSeconds));
        if (c.skip) {
            stage.seconds(2);
            stage.input.injectKey(Key::space, true);
            stage.frames(2);
        } else {
            stage.seconds(c.introSeconds + 0.1);
        }
        ASSERT_EQ(stage.bodyType(), BodyType::dynamic);
        EXPECT_FALSE(first.activeSelf()) << "gone with the release";
        // Carries both cases past the 10.9 s event: 4.1 + 12 = 16.1 s for the played intro, and a
        // little over 14 s for the skipped one. A switch left running would have shown the caption
        // by then.
        stage.seconds(12);
        EXPECT_FALSE(late.activeSelf()) << "a caption timed for later in the intro never comes";
    }
}

TEST_F(LevelScript, AGuardedRoutineRunsOnceAtATime) {
    StageWorld stage;
    Ticker& ticker = stage.world->create("Ticker").add<Ticker>();
    stage.frames(1);
    EXPECT_EQ(ticker.acts, 1);
    EXPECT_TRUE(ticker.ticking);
    stage.frames(4);
    EXPECT_EQ(ticker.acts, 1) << "started every frame, but busy";
    EXPECT_EQ(ticker.actsAgain, 0);

    // 0.1 s plus up to a frame per round: 6 frames of 0.02 s each after the first.
    stage.frames(55);
    // Rounds start on frames 1, 7, 13 and so on up to 55, which makes ten within the 60 frames run
    // so far. Nine of them have ended, on frames 7 to 55, and the tenth is due about frame 61,
    // hence the loose bounds on the second count.
    EXPECT_EQ(ticker.acts, 10);
    EXPECT_GE(ticker.actsAgain, 9);
    EXPECT_LE(ticker.acts - ticker.actsAgain, 1);
    EXPECT_EQ(ticker.mostRunning, 1u);
}

TEST_F(LevelScript, ReversingTurnsEachMarkerTheOtherWay) {
    struct Case {
        Vec3 scale;
        float angle;
        Vec3 newScale;
        float newAngle;
    };
    const Case cases[] = {
        {{1, 2, 1}, 30, {-1, 2, 1}, 210},  // new x scale negative: plus 180
        {{-1, 2, 1}, 30, {1, 2, 1}, -150}, // new x scale positive: minus 180
        {{1, 1, 1}, -90, {-1, 1, 1}, 450}, // the angle is taken in [0, 360) first
        {{-0.5f, 1, 1}, 400, {0.5f, 1, 1}, -140},
    };
    StageWorld stage;
    std::vector<JumpHere*> markers;
    for (const Case& c : cases) {
        Object& o = stage.world->create("JumpHere");
        o.transform().setLocalScale(c.scale);
        o.transform().setRotation(c.angle);
        markers.push_back(&o.add<JumpHere>());
    }
    level_script::ReverseJumpMarkers(*stage.world);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        SCOPED_TRACE(i);
        // Angles are compared as stored, without wrapping: -90 becomes 270, plus 180 gives 450 and
        // not 90. Likewise 400 becomes 40, minus 180 gives -140. Of the scale only the sign of x
        // changes, so -0.5 turns into 0.5.
        const Transform& t = markers[i]->transform();
        EXPECT_EQ(t.localScale(), cases[i].newScale);
        EXPECT_NEAR(t.rotation(), cases[i].newAngle, 1e-3);
    }
}

TEST_F(LevelScript, ReversingCanLeaveEnemyMarkersAlone) {
    StageWorld stage;
    Object& mine = stage.world->create("JumpHere");
    JumpHere& plain = mine.add<JumpHere>();
    Object& theirs = stage.world->create("EnemyJumpHere");
    theirs.add<JumpHere>().Enemy = true;

    // With the second argument true, markers that have Enemy set are passed over. The plain one
    // goes from scale 1 and angle 0 to -1 and 180.
    level_script::ReverseJumpMarkers(*stage.world, true);
    EXPECT_EQ(plain.transform().localScale().x, -1);
    EXPECT_NEAR(plain.transform().rotation(), 180, 1e-3);
    EXPECT_EQ(theirs.transform().localScale().x, 1);
    EXPECT_EQ(theirs.transform().rotation(), 0);

    // Without the argument the enemy marker is turned as well. The plain one is turned a second
    // time here, so its earlier values no longer hold.
    level_script::ReverseJumpMarkers(*stage.world);
    EXPECT_EQ(theirs.transform().localScale().x, -1);
}

} // namespace
