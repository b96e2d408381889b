/*
 * Builds the stages of world 2 in code and checks what each stage script does to the player, the
 * companion, the score and the end of the stage. The stage struct supplies the session, canvases,
 * exit, ground and player; a test adds movers, zones and the script under test, then runs frames.
 * The scripts act on their first frame, on something entering or leaving a zone, or after a time,
 * so whatever a script reads must be set before the frame in which it acts. The number of lives
 * decides whether an intro plays.
 */
#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "PlayerTestWorld.hpp"
#include "Scripts/Absi.hpp"
#include "Scripts/GameEndCanvas.hpp"
#include "Scripts/GamePlayCanvas.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Levels/Level2_1.hpp"
#include "Scripts/Levels/Level2_2.hpp"
#include "Scripts/Levels/Level2_3.hpp"
#include "Scripts/Levels/Level2_4.hpp"
#include "Scripts/Levels/Namiq.hpp"
#include "Scripts/Levels/Namiq_2_4.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace engine;
using namespace player_test;

namespace {

// The triggers the stage scripts of world 2 set, with the player's own parameters.
const char* stageAnimations = R"({"parameters": {"Level2_1_intro": "trigger", "Angry": "trigger",
    "End": "trigger", "IsRunning": false, "IsClimbing": false, "IsSwim1": false},
    "default": "idle", "states": {"idle": {"frames": ["Art/test.art#dot"]}}, "transitions": []})";

// Stages of world 2 built in code: a level session with its in-play and stage-end canvases, a level
// exit far off, ground and the player.
struct World2Stage : StageWorld {
    GamePlay* session = nullptr;
    Canvas* endCanvas = nullptr;
    Canvas* playCanvas = nullptr;
    LevelExit* exit = nullptr;
    // Held by Ref because a test checks that the boy has not been removed; the Ref would then be
    // false.
    Ref<Player> boy;
    int exits = 0;

    explicit World2Stage(int lives = 5) {
        // Written before the player is given the set further down, since loading reads this file.
        assets.write("Animations/Stage2.json", stageAnimations);
        Object& s = world->create("GamePlay");
        session = &s.add<GamePlay>();
        session->playerLives = lives;
        Object& play = world->create("Play", &s);
        playCanvas = &play.add<Canvas>();
        play.add<GamePlayCanvas>();
        Object& end = world->create("End", &s);
        endCanvas = &end.add<Canvas>();
        end.add<GameEndCanvas>();

        exit = &farExit();
        // Counts the exit's events, so that a test can also prove that none fired. The handler
        // captures this, so the stage must stay at its address.
        exit->HasExit.subscribe([this] { ++exits; });

        ground();
        boy = &player({0, 0});
        // The set has no transitions to use up a trigger, so one set by a stage script can still
        // be read with getBool some time later.
        boy->object().get<Animator>()->setAnimationSet(animations("Stage2"));
    }
    std::shared_ptr<const AnimationSet> animations(const std::string& name) {
        std::string error;
        auto set = AnimationSet::loadAsset(world->assets(), "Animations/" + name, error);
        // A failed load is reported with its reason but does not stop the test; the caller then
        // gets a null set.
        EXPECT_TRUE(set) << error;
        return set;
    }
    // A body with no gravity and a box, at `at`.
    Object& mover(const std::string& name, Vec2 at, bool trigger = false) {
        Object& o = world->create(name);
        o.transform().setPosition(at);
        // Without gravity the body stays where a test puts it, so entering and leaving a zone is
        // purely a matter of setPosition.
        o.add<Rigidbody>().setGravityScale(0);
        o.add<BoxCollider>().setTrigger(trigger);
        return o;
    }
    // The companion, standing still with an animator.
    Absi& absi(Vec2 at) {
        Object& o = mover("Absi", at);
        o.add<Animator>().setAnimationSet(animations("Stage2"));
        return o.add<Absi>();
    }
    // A zone (a still trigger box, 2 x 2) carrying script T.
    template <class T> T& zone(const std::string& name, Vec2 at) {
        // The box is complete before the script is added, and the script is returned so that a
        // test can set its fields ahead of the first frame.
        Object& o = world->create(name);
        o.transform().setPosition(at);
        auto& box = o.add<BoxCollider>();
        box.setSize({2, 2});
        box.setTrigger(true);
        return o.add<T>();
    }
    BodyType playerBody() const { return boy->object().get<Rigidbody>()->bodyType(); }
};

class Level2 : public ::testing::Test {
protected:
    // Progress is static and would carry over from one test to the next.
    void SetUp() override { LevelManager::ResetProgressTables(); }
};

TEST_F(Level2, Stage1PlaysItsTenSecondIntroAndTheCompanionIsAngryEitherWay) {
    // The intro plays above 4 lives, so 5 and 4 are the two sides of the limit.
    for (int lives : {5, 4}) {
        SCOPED_TRACE(lives);
        World2Stage stage(lives);
        Absi& absi = stage.absi({-5, 1});
        stage.world->create("Level2_1").add<Level2_1>();
        stage.frames(1);
        EXPECT_TRUE(absi.object().get<Animator>()->getBool("Angry"));
        EXPECT_EQ(stage.boy->object().get<Animator>()->getBool("Level2_1_intro"), lives > 4);
        EXPECT_EQ(stage.playerBody(), lives > 4 ? BodyType::static_ : BodyType::dynamic);
        // With the frame above this is just short of 10 s, and the 0.2 s that follow step past it.
        // So the boy is held for the whole intro and let go at its end; with 4 lives he is never
        // held.
        stage.seconds(9.9);
        EXPECT_EQ(stage.playerBody(), lives > 4 ? BodyType::static_ : BodyType::dynamic);
        stage.seconds(0.2);
        EXPECT_EQ(stage.playerBody(), BodyType::dynamic);
    }
}

TEST_F(Level2, Stage2GivesFiveHundredPointsForNamiqsFirstArrivalOnly) {
    World2Stage stage;
    // The zone reaches one unit each way from (10, 10), clear of the player at the origin and of
    // both movers at their starting places.
    Level2_2& zone = stage.zone<Level2_2>("Level2_2", {10, 10});
    Object& other = stage.mover("Crate", {20, 10});
    Object& namiq = stage.mover("Namiq", {30, 10});
    namiq.add<Namiq>();
    stage.frames(2);

    other.transform().setPosition({10, 10});
    stage.frames(2);
    EXPECT_EQ(stage.session->score, 0) << "only Namiq counts";

    for (int visit = 0; visit < 2; ++visit) {
        // Going in and out again makes each round an entry of its own. The first sets done, so the
        // second adds nothing and the score stays at 500.
        namiq.transform().setPosition({10, 10});
        stage.frames(2);
        namiq.transform().setPosition({30, 10});
        stage.frames(2);
    }
    EXPECT_EQ(stage.session->score, 500);

    // The second visit was seen: with the zone made new again it counts.
    zone.done = false;
    namiq.transform().setPosition({10, 10});
    stage.frames(2);
    EXPECT_EQ(stage.session->score, 1000);
}

TEST_F(Level2, Stage3RemovesTheCompanionWhenSomethingLeavesItsArea) {
    // With 4 lives there is no intro to wait for, so the boy's new place can be checked after two
    // frames.
    World2Stage stage(4);
    stage.zone<Level2_3>("Level2_3", {10, 60});
    Ref<Absi> absi = &stage.absi({-5, 1});
    Object& crate = stage.mover("Crate", {10, 60});
    stage.frames(2);
    EXPECT_NEAR(stage.boy->transform().position().x, 27, 0.05) << "4 lives: placed at once";
    EXPECT_TRUE(absi);

    // The area spans y 59 to 61, so this takes the crate out of it. A crate is enough: the script
    // does not ask who left.
    crate.transform().setPosition({10, 80});
    stage.frames(2);
    EXPECT_FALSE(absi);
}

TEST_F(Level2, Stage4DrawsThePlayerAsTheCompanion) {
    World2Stage stage;
    stage.assets.write("Animations/Absi.json", R"({"parameters": {}, "default": "walk",
        "states": {"walk": {"frames": ["Art/test.art#dot"]}}, "transitions": []})");
    auto absiSet = stage.animations("Absi");
    // The set is handed over before the script's first frame, which is when it is used. Shared
    // pointers compare by address, so the check below wants this very set and not one with equal
    // contents.
    stage.world->create("Level2_4").add<Level2_4>().absiAnimator = absiSet;
    stage.frames(1);
    EXPECT_EQ(stage.boy->object().get<Animator>()->animationSet(), absiSet);
}

TEST_F(Level2, Stage4WithoutTheCompanionsSetKeepsTheBoysOwn) {
    World2Stage stage;
    const auto own = stage.boy->object().get<Animator>()->animationSet();
    // absiAnimator stays null here, and the script must then leave the boy's set alone instead of
    // clearing it.
    stage.world->create("Level2_4").add<Level2_4>();
    stage.frames(1);
    EXPECT_EQ(stage.boy->object().get<Animator>()->animationSet(), own);
}

// Namiq of stage 2_4: a body without gravity, a trigger box and an animator.
Namiq_2_4& runaway(World2Stage& stage, Vec2 at) {
    // The box is a trigger, so it reports the boy without pushing him away, and the body from
    // mover carries the running speed.
    Object& o = stage.mover("Namiq", at, true);
    o.add<Animator>().setAnimationSet(stage.animations("Stage2"));
    return o.add<Namiq_2_4>();
}

TEST_F(Level2, Stage4NamiqWaitsInactiveThenRunsLeftAtAJitteringSpeed) {
    World2Stage stage;
    // He starts to the left of the boy and runs left, so no catch interferes with the speeds
    // measured here.
    Namiq_2_4& namiq = runaway(stage, {-20, 1});
    stage.frames(1);
    EXPECT_FALSE(namiq.object().activeSelf()) << "the stage's data activates him";

    // He switches himself off in his first frame. The check after the loop makes sure that this
    // happens once and not after every activation.
    namiq.object().setActive(true);
    std::vector<float> speeds;
    for (int i = 0; i < 30; ++i) {
        stage.frames(1);
        const Vec2 v = namiq.object().get<Rigidbody>()->velocity();
        EXPECT_EQ(v.y, 0);
        speeds.push_back(v.x);
    }
    EXPECT_TRUE(namiq.object().activeSelf()) << "deactivates itself only once";
    // The speed is random, so the test holds it to a range and, further down, asks that the
    // slowest and fastest samples differ.
    for (float s : speeds) {
        EXPECT_GE(s, -12);
        EXPECT_LE(s, -3);
    }
    EXPECT_NE(*std::min_element(speeds.begin(), speeds.end()),
              *std::max_element(speeds.begin(), speeds.end()));
}

TEST_F(Level2, Stage4CatchingNamiqHoldsThePlayerInViewAndTheAnimationEndsTheStage) {
    World2Stage stage;
    // Placed to the right of the boy, so running left brings him to the boy within the two seconds
    // below.
    Namiq_2_4& namiq = runaway(stage, {8, 1});
    stage.frames(1);
    namiq.object().setActive(true);
    stage.seconds(2);

    EXPECT_TRUE(namiq.startAnimation);
    // Stops the test if the boy is gone, because the lines after it go through the Ref.
    ASSERT_TRUE(stage.boy) << "the catch is shown, not a vanished boy";
    EXPECT_TRUE(stage.boy->object().activeInHierarchy());
    EXPECT_FALSE(stage.boy->enabled()) << "he takes no more input";
    EXPECT_EQ(stage.boy->object().get<Rigidbody>()->bodyType(), BodyType::static_);
    const Vec3 caughtAt = stage.boy->transform().position();
    // A second longer shows that the static body really holds the boy in place.
    stage.seconds(1);
    EXPECT_EQ(stage.boy->transform().position(), caughtAt);
    EXPECT_EQ(namiq.object().get<Rigidbody>()->bodyType(), BodyType::static_);
    EXPECT_EQ(namiq.transform().localScale(), (Vec3{1, 1, 0}));
    EXPECT_TRUE(namiq.object().get<Animator>()->getBool("End"));
    // The catch alone does not end the stage. The test's animation set has one idle state and
    // nothing that would call EndLevel, so the test calls it and then expects the canvases to
    // change over.
    EXPECT_FALSE(stage.endCanvas->enabled());

    namiq.EndLevel();
    EXPECT_TRUE(stage.endCanvas->enabled());
    EXPECT_FALSE(stage.playCanvas->enabled());
    EXPECT_EQ(stage.exits, 0) << "the exit's event does not fire for this stage";
}

} // namespace
