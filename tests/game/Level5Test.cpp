/*
 * Checks the scripts of stages 5_1, 5_3, 5_4 and 5_5 in scenes built in code. World5Stage sets up
 * the session, ground, ladder and boy; its helpers then add a bomb, enemies or a whole stage
 * script with the objects that script works on. Enemies are killed by writing their stomp state
 * directly, and zones are set off by moving a crate through them, so the boy can stay where he is.
 * Results are read after the world has run some frames, since the scripts react as frames pass.
 */
#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "Scripts/Absi.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/JumpHere.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Levels/LastEnemy_4_4.hpp"
#include "Scripts/Levels/Level5_1.hpp"
#include "Scripts/Levels/Level5_3.hpp"
#include "Scripts/Levels/Level5_4.hpp"
#include "Scripts/Levels/Level5_5.hpp"
#include "StoryTestWorld.hpp"

#include <functional>
#include <gtest/gtest.h>

using namespace engine;
using namespace player_test;

namespace {

// The triggers of the world-5 intros with the player's own parameters.
const char* world5Animations = R"({"parameters": {"Level5_1_intro": "trigger", "Level5_3_intro": "trigger",
    "Level5_4_intro": "trigger", "Level5_5_intro": "trigger", "Die": "trigger",
    "IsRunning": false, "IsClimbing": false, "IsSwim1": false},
    "default": "idle", "states": {"idle": {"frames": ["Art/test.art#dot"]}}, "transitions": []})";

// A world-5 stage built in code: a level session with the given lives, ground, the player with the
// world's intro triggers, and a ladder far to the right (x 20).
struct World5Stage : story_test::StoryWorld {
    GamePlay* session = nullptr;
    Ref<Player> boy;

    // The default of 5 lives lets the intro play, so tests that want the stage running at once
    // pass 4. The animation file is written before world5() loads it.
    explicit World5Stage(int lives = 5) {
        assets.write("Animations/World5.json", world5Animations);
        session = &world->create("GamePlay").add<GamePlay>();
        session->playerLives = lives;
        ground();
        // The ladder covers x 19 to 21 and y 0 to 10. The boy starts at x 0 and so climbs only
        // when a test puts him there.
        box("Ladder", "Climbing", {20, 5}, {2, 10}, true);
        boy = &player({0, 0});
        // Replaces the set the boy was created with, because the intro triggers exist only in this
        // one. It also declares the parameters Die, IsRunning, IsClimbing and IsSwim1, so the
        // player's code still finds them.
        boy->object().get<Animator>()->setAnimationSet(world5());
    }
    std::shared_ptr<const AnimationSet> world5() {
        std::string error;
        return AnimationSet::loadAsset(world->assets(), "Animations/World5", error);
    }
    BodyType playerBody() const { return boy->object().get<Rigidbody>()->bodyType(); }
    bool introTriggered(const char* trigger) const { return boy->object().get<Animator>()->getBool(trigger); }

    // The companion carrying the bomb: it follows the boy from the start, with its own animator.
    Absi& bomb(Vec2 at) {
        Rigidbody& body = mover("Bomb", at);
        // The animator is there before the companion script is added; stage 5_5 later keeps it
        // switched off until the bomb is put down.
        animate(body.object());
        auto& absi = body.object().add<Absi>();
        absi.folowPlayer = true;
        return absi;
    }
    // Stage 5_5's script on a 2 x 2 trigger zone at (10, 10), with its picture on a child.
    Level5_5& bombStage() {
        Object& o = world->create("Level5_5");
        o.transform().setPosition({10, 10});
        auto& zone = o.add<BoxCollider>();
        zone.setSize({2, 2});
        zone.setTrigger(true);
        // The picture is a child and exists before the script is added. It is the one the script
        // shows when no enemy is left.
        world->create("Picture", &o).add<SpriteRenderer>();
        return o.add<Level5_5>();
    }
    // Stage 5_4's script on a 2 x 2 trigger zone at (10, 10) with its own picture, a closed exit far
    // off, one jump marker and a last wave of one enemy.
    Level5_4& escapeStage() {
        // Fills exit, marker and lastWave, which stay null until this has been called, so tests
        // must call it before they read them.
        exit = &farExit();
        exit->CanExit = false;
        marker = &world->create("JumpHere").add<JumpHere>();
        Object& wave = world->create("Last Wave");
        lastWave = &wave.add<LastEnemy_4_4>();
        // As a child of the wave this enemy is switched off together with it. That keeps it from
        // counting among the enemies that must die before the escape.
        Object& waveEnemy = world->create("Wave Crab", &wave);
        waveEnemy.add<Enemy>().moveSpeed = 0;
        Object& o = world->create("Level5_4");
        o.transform().setPosition({10, 10});
        auto& zone = o.add<BoxCollider>();
        zone.setSize({2, 2});
        zone.setTrigger(true);
        o.add<SpriteRenderer>();
        return o.add<Level5_4>();
    }
    // A still enemy far off that dies after killCount stomps.
    Enemy& enemy(Vec2 at, int killCount = 1) {
        Object& o = mover("Crab", at).object();
        auto& e = o.add<Enemy>();
        // Without speed the enemy stays near its place and cannot wander into the boy or the zone.
        e.moveSpeed = 0;
        e.killCount = killCount;
        return e;
    }
    // Writes the state left by the given number of stomps. With a killCount of 3, two stomps only
    // stun the enemy and the third kills it.
    static void stomped(Enemy& e, int times) {
        e.killed = true;
        e.killCounter = times;
    }
    // Gives the bare pointer, for comparing which set is on. It does not keep the set alive.
    const AnimationSet* playerAnimations() const {
        return boy->object().get<Animator>()->animationSet().get();
    }
    LevelExit* exit = nullptr;
    JumpHere* marker = nullptr;
    LastEnemy_4_4* lastWave = nullptr;

    // Moves a body into the zone at (10, 10) and out again.
    void passThroughZone(Rigidbody& body) {
        // The two frames after each move give physics time to report the entry, and then the exit.
        // A body must start outside the zone for the first move to count as an entry.
        body.setPosition({10, 10});
        frames(2);
        body.setPosition({30, 30});
        frames(2);
    }
};

class Level5 : public ::testing::Test {
protected:
    // Clears progress kept outside the stages, so the order of the tests does not matter.
    void SetUp() override { LevelManager::ResetProgressTables(); }
};

TEST_F(Level5, IntrosHoldTheBoyForTheirSecondsOnlyAboveFourLives) {
    struct Case {
        const char* trigger;
        double seconds;
        std::function<void(World5Stage&)> add;
    };
    // The last two rows use the full stage helpers, because those scripts need a zone and further
    // objects around them.
    const Case cases[] = {
        {"Level5_1_intro", 14, [](World5Stage& s) { s.world->create("Level5_1").add<Level5_1>(); }},
        {"Level5_3_intro", 7, [](World5Stage& s) { s.world->create("Level5_3").add<Level5_3>(); }},
        {"Level5_4_intro", 8.5, [](World5Stage& s) { s.escapeStage(); }},
        {"Level5_5_intro", 6, [](World5Stage& s) { s.bombStage(); }},
    };
    for (const Case& c : cases) {
        for (int lives : {5, 4}) {
            SCOPED_TRACE(std::string(c.trigger) + " with " + std::to_string(lives) + " lives");
            World5Stage stage(lives);
            c.add(stage);
            const bool plays = lives > 4;
            stage.frames(1);
            EXPECT_EQ(stage.introTriggered(c.trigger), plays);
            EXPECT_EQ(stage.playerBody(), plays ? BodyType::static_ : BodyType::dynamic);
            // For the 8.5 second intro the boy is looked at after about 8.4 and 8.6 seconds: still
            // held at the first, free at the second.
            stage.seconds(c.seconds - 0.1);
            EXPECT_EQ(stage.playerBody(), plays ? BodyType::static_ : BodyType::dynamic);
            stage.seconds(0.2);
            EXPECT_EQ(stage.playerBody(), BodyType::dynamic);
        }
    }
}

TEST_F(Level5, Stage4EscapesTheFrameAfterTheLastEnemyIsDeadNotBefore) {
    World5Stage stage(4);
    Level5_4& script = stage.escapeStage();
    Enemy& crab = stage.enemy({-30, 5});
    // Needs three stomps, while the crab dies from one. The pair shows that the script waits for
    // all enemies and looks at the stomp count, not just at the killed flag.
    Enemy& brute = stage.enemy({-40, 5}, 3);
    stage.frames(2);
    EXPECT_FALSE(stage.lastWave->object().activeSelf()) << "the last wave waits";

    // Stunned is not dead: the brute holds the escape back until its last stomp.
    stage.stomped(crab, 1);
    stage.stomped(brute, 2);
    stage.frames(3);
    EXPECT_FALSE(script.startEscape);
    EXPECT_FALSE(stage.exit->CanExit);

    // One frame after the last death everything happens together: the wave wakes, the exit opens
    // and the marker turns. The wave's own crab was never stomped, so it does not hold the escape
    // back.
    stage.stomped(brute, 3);
    stage.frames(1);
    EXPECT_TRUE(script.startEscape);
    EXPECT_TRUE(stage.lastWave->object().activeSelf());
    EXPECT_TRUE(stage.exit->CanExit);
    EXPECT_LT(stage.marker->transform().localScale().x, 0) << "the marker points back";
    // The wave gathers its enemies and switches them off only after it has been woken, hence the
    // extra frame.
    stage.frames(1);
    EXPECT_FALSE(stage.lastWave->enemies.empty());
    EXPECT_FALSE(stage.lastWave->enemies.front()->object().activeSelf()) << "its enemies wait for its area";
}

TEST_F(Level5, Stage4PutsOnTheEscapeAnimationsOnlyInTheZoneOnceEscaping) {
    for (int lives : {5, 4}) {
        SCOPED_TRACE(lives);
        World5Stage stage(lives);
        Level5_4& script = stage.escapeStage();
        // Taken before the first frame, because with 5 lives the script swaps the set as soon as
        // the intro starts.
        auto own = stage.boy->object().get<Animator>()->animationSet();
        script.EscapeAnimator = stage.storySet();
        Enemy& crab = stage.enemy({-30, 5});
        Rigidbody& crate = stage.mover("Crate", {30, 30});
        stage.frames(1);
        // The intro plays in the escape animations and hands the boy's own back at the release.
        EXPECT_EQ(stage.playerAnimations(), lives > 4 ? script.EscapeAnimator.get() : own.get());
        // Goes past the 8.5 second intro, so from here on both runs are in the same state.
        stage.seconds(8.6);
        EXPECT_EQ(stage.playerAnimations(), own.get());

        stage.passThroughZone(crate);
        EXPECT_EQ(stage.playerAnimations(), own.get()) << "not escaping yet";
        stage.stomped(crab, 1);
        // The crate is back at (30, 30), outside the zone, so the escape has begun but no entry
        // has been seen since.
        stage.frames(2);
        EXPECT_EQ(stage.playerAnimations(), own.get()) << "escaping, but not through the zone yet";
        stage.passThroughZone(crate);
        EXPECT_TRUE(script.escapeStarted);
        EXPECT_EQ(stage.playerAnimations(), script.EscapeAnimator.get());
        EXPECT_FALSE(script.object().get<SpriteRenderer>()->enabled());
    }
}

TEST_F(Level5, Stage5TheBombIsAwayDuringTheIntroAndBackAtTheRelease) {
    for (int lives : {5, 4}) {
        SCOPED_TRACE(lives);
        World5Stage stage(lives);
        Absi& bomb = stage.bomb({-2, 1});
        stage.bombStage();
        stage.frames(1);
        EXPECT_EQ(bomb.object().activeSelf(), lives <= 4);
        stage.seconds(6.1);
        EXPECT_TRUE(bomb.object().activeSelf());
        EXPECT_TRUE(bomb.isFolowPlayer());
    }
}

TEST_F(Level5, Stage5ClimbingWithTheBombKillsButNotOnceItIsPutDown) {
    for (bool putDown : {false, true}) {
        SCOPED_TRACE(putDown ? "bomb put down" : "bomb carried");
        World5Stage stage(4);
        Absi& bomb = stage.bomb({-2, 1});
        Level5_5& script = stage.bombStage();
        Rigidbody& crate = stage.mover("Crate", {30, 30});
        stage.frames(2);
        EXPECT_FALSE(script.bombAnimator->enabled()) << "the bomb's animation waits";
        if (putDown) {
            // Leaving the zone twice puts the bomb down once.
            stage.passThroughZone(crate);
            stage.passThroughZone(crate);
            // Two passes still give 500 points, so the second one added nothing.
            EXPECT_EQ(stage.session->score, 500);
            EXPECT_FALSE(bomb.isFolowPlayer());
            EXPECT_TRUE(script.bombAnimator->enabled());
        }
        // Inside the ladder's area, 2 above its foot.
        stage.boy->object().get<Rigidbody>()->setPosition({20, 2});
        stage.frames(5);
        // Stops the test if the boy is not climbing; otherwise surviving in the second run would
        // prove nothing about the bomb.
        ASSERT_TRUE(stage.boy->isClimbing);
        EXPECT_EQ(stage.boy->IsAlive(), putDown);
    }
}

TEST_F(Level5, Stage5ShowsItsPictureOnceNoEnemyIsLeft) {
    World5Stage stage(4);
    stage.bomb({-2, 1});
    Object& enemy = stage.mover("Crab", {-30, 1}).object();
    enemy.add<Enemy>().moveSpeed = 0;
    Level5_5& script = stage.bombStage();
    stage.frames(2);
    EXPECT_FALSE(script.finishPic->enabled());
    // Here the enemy leaves the world altogether instead of being stomped, and the script must
    // notice that none is left.
    stage.world->remove(enemy);
    stage.frames(2);
    EXPECT_TRUE(script.finish);
    EXPECT_TRUE(script.finishPic->enabled());
}

} // namespace
