/*
 * Tests the shared countdown::Tick routine and the stage scripts that run a clock: swimming in
 * 6_2, the stage clocks of 7_2 and 7_3, and the two legs of 7_5. Each stage has a fixture derived
 * from ClockStage that builds the scene, session, player and display and hands them to the script
 * before the first frame. Tests then shorten the clock by writing its remaining time, run game
 * seconds and read display, player, exit and score. A clock second takes a second and one frame,
 * about 1.02 s, which is why the waits run slightly over whole seconds.
 */
#include "Scripts/Levels/Countdown.hpp"

#include "LevelManager/Scripts/LevelManager.hpp"
#include "PlayerTestWorld.hpp"
#include "Scripts/Absi.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Levels/Level6_2.hpp"
#include "Scripts/Levels/Level7_1_Cloud.hpp"
#include "Scripts/Levels/Level7_2.hpp"
#include "Scripts/Levels/Level7_2_Electric.hpp"
#include "Scripts/Levels/Level7_3.hpp"
#include "Scripts/Levels/Level7_3_Target.hpp"
#include "Scripts/Levels/Level7_5.hpp"
#include "Scripts/Levels/Level7_5_Adnan.hpp"
#include "engine/ads/NoAdNetwork.hpp"
#include "engine/physics/EdgeCollider.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace engine;
using namespace player_test;

namespace {

// Must differ from the clocks' yellow and red, so that a display not yet coloured can be told from
// one that is.
const Color sceneColour{0.2f, 0.4f, 0.6f, 1};

// A countdown stage: its scene loaded, the level session with its revive canvas and an ad controller,
// a level exit far off, ground from x -50 to 50, the player at the origin and a display text in the
// scene's own colour.
struct ClockStage : SessionStageWorld {
    Ref<Player> boy;
    LevelExit* exit = nullptr;
    Text* display = nullptr;

    // Four lives by default, because a stage plays its intro on a full set of 5 and holds back the
    // player or the clock for it. A test of the intro passes 5.
    explicit ClockStage(const std::string& scene, int lives = 4)
        : SessionStageWorld({"Main Menu", scene, "Success"}) {
        world->setService<AdNetwork>(&network);
        EXPECT_TRUE(world->loadSceneNow(scene));
        addSession();
        session->playerLives = lives;
        exit = &farExit();
        Object& t = world->create("Timer");
        t.add<UiRect>();
        display = &t.add<Text>();
        display->color = sceneColour;
        ground();
        boy = &player();
    }
    // The scripts hold the player by making his body static, so dynamic means that he is free to
    // move.
    BodyType playerBody() const { return boy->object().get<Rigidbody>()->bodyType(); }

    NoAdNetwork network;
};

// A script to own routines started by hand.
struct Host : Script {};

class Countdown : public ::testing::Test {
protected:
    // Progress is kept in static tables and would otherwise carry over from one test to the next.
    void SetUp() override { LevelManager::ResetProgressTables(); }
};

// ---- The clocks' one table --------------------------------------------------------------------------

// Each variant run down to zero by its tick alone: where its colours change, whether the tick shows the
// time, and that zero is reported once.
TEST_F(Countdown, EveryClockTurnsYellowAndRedAtItsStepsAndReportsZeroOnce) {
    struct Case {
        const char* name;
        countdown::Clock clock;
        int start;
        // Without a value the clock goes straight from the scene's colour to red.
        std::optional<int> firstYellow;
        int firstRed;
    };
    const Case cases[] = {
        {"6_2 swimming", countdown::swim6_2, 60, std::nullopt, 9},
        {"7_2", countdown::stage7_2, 60, 29, 19},
        {"7_3", countdown::stage7_3, 75, 19, 9},
        {"7_5 legs", countdown::leg7_5, 45, 19, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.clock.start, c.start);
        StageWorld stage;
        auto& t = stage.world->create("Timer").add<Text>();
        t.color = sceneColour;
        // The busy flag is passed to each tick by reference; a tick started while it is set must
        // leave the seconds alone.
        bool counting = false;
        int seconds = c.clock.start, zeros = 0;
        std::optional<int> yellowAt, redAt;
        Script& host = stage.world->create("Host").add<Host>();
        while (seconds > 0) {
            // A second start within the tick is turned away by the busy flag.
            for (int start = 0; start < 2; ++start)
                host.startRoutine(countdown::Tick(counting, seconds, &t, c.clock, [&] { ++zeros; }));
            // Covers one full tick and the frame in which it ends, so the seconds fall by one a
            // round. If the second start were accepted they would fall faster.
            stage.seconds(1.02);
            if (!yellowAt && t.color == countdown::yellow)
                yellowAt = seconds;
            if (!redAt && t.color == countdown::red)
                redAt = seconds;
            // Until the first change the display must keep the colour the scene gave it.
            if (!yellowAt && !redAt) {
                EXPECT_EQ(t.color, sceneColour) << seconds;
            }
            // Clocks without tickShows leave the text to the stage script, so here it stays empty.
            EXPECT_EQ(t.text, c.clock.tickShows ? std::to_string(seconds) : "") << seconds;
        }
        EXPECT_EQ(yellowAt, c.firstYellow);
        EXPECT_EQ(redAt, c.firstRed);
        EXPECT_EQ(t.color, countdown::red) << "red to the end";
        // Counted over the whole run, so a report at any earlier second would show here as well.
        EXPECT_EQ(zeros, 1);
    }
}

// ---- 6_2: the swimming allowance ------------------------------------------------------------------

struct SwimStage : ClockStage {
    Level6_2* script = nullptr;
    Absi* absi = nullptr;
    Object* absiPicture = nullptr;

    explicit SwimStage(int lives = 4) : ClockStage("Level 6_2", lives) {
        // The water spans x 15 to 25 and the ladder 34 to 36. They do not overlap, and the origin,
        // where the boy starts, is dry land.
        box("Water", "Swimming", {20, 5}, {10, 10}, true);
        box("Ladder", "Climbing", {35, 5}, {2, 10}, true);
        Object& a = world->create("Absi");
        a.transform().setPosition({-20, 1});
        a.add<Rigidbody>().setGravityScale(0);
        absi = &a.add<Absi>();
        absiPicture = &world->create("Picture", &a);
        absiPicture->add<SpriteRenderer>();
        Object& s = world->create("Level6_2");
        script = &s.add<Level6_2>();
        // Short enough for a test, yet above 9, where this clock turns red, so both colours are
        // seen.
        script->SwimTimer = 12;
        script->txtSwimTimer = display;
    }
    // Puts the boy somewhere and lets the modes settle.
    void moveBoy(Vec2 to) {
        boy->transform().setPosition(to);
        // Stops a fall or swim from carrying him out of the area during the frames that follow.
        boy->object().get<Rigidbody>()->setVelocity({0, 0});
        frames(3);
    }
};

TEST_F(Countdown, Stage6_2CountsTheAllowanceOnlyWhileHeSwimsAndDrownsHimAtZero) {
    SwimStage stage;
    // The script's first frame copies SwimTimer into _swimTimer, the value that counts down.
    stage.frames(1);
    EXPECT_EQ(stage.script->_swimTimer, 12);
    EXPECT_FALSE(stage.absiPicture->activeSelf()) << "the companion's picture starts hidden";

    // On land: nothing used, nothing shown.
    stage.seconds(3);
    EXPECT_EQ(stage.script->_swimTimer, 12);
    EXPECT_EQ(stage.display->text, "");

    // In the water the allowance shows and ticks down.
    stage.moveBoy({20, 5});
    ASSERT_TRUE(stage.boy->isSwimming);
    // Two ticks end at about 1.02 and 2.04 s, so 12 has become 10; the next second reaches 9 and
    // red.
    stage.seconds(2.1);
    EXPECT_EQ(stage.script->_swimTimer, 10);
    EXPECT_EQ(stage.display->text, "10");
    EXPECT_EQ(stage.display->color, sceneColour);
    stage.seconds(1);
    EXPECT_EQ(stage.display->text, "9");
    EXPECT_EQ(stage.display->color, countdown::red);

    // On a ladder: no count, the display empty, the companion shown.
    stage.moveBoy({35, 5});
    ASSERT_TRUE(stage.boy->isClimbing);
    stage.seconds(1.1); // the second begun in the water still ends
    // Read after the running second has ended, so the three seconds that follow must leave it
    // alone.
    const int left = stage.script->_swimTimer;
    stage.seconds(3);
    EXPECT_EQ(stage.script->_swimTimer, left);
    EXPECT_EQ(stage.display->text, "");
    EXPECT_TRUE(stage.absiPicture->activeSelf());

    // Back in the water it goes on from where it was, red, and drowns him at zero.
    stage.moveBoy({20, 5});
    EXPECT_FALSE(stage.absiPicture->activeSelf());
    EXPECT_EQ(stage.display->color, countdown::red);
    // With 8 left, the ticks need about 8.16 s. He is alive after some 7.56 s, the settling frames
    // included, and out of time one second later.
    stage.seconds(left - 0.5);
    EXPECT_TRUE(stage.boy->IsAlive());
    stage.seconds(1);
    EXPECT_LE(stage.script->_swimTimer, 0);
    // Leaves the script a few frames to act on the empty allowance.
    stage.seconds(0.1);
    EXPECT_FALSE(stage.boy->IsAlive()) << "drowned";
}

TEST_F(Countdown, Stage6_2HoldsTheBoyForItsIntroOnAFullSetOfLives) {
    SwimStage stage(5);
    stage.frames(1);
    EXPECT_EQ(stage.playerBody(), BodyType::static_);
    // A static body is the hold. It lasts through the 18.9 s and is gone 0.2 s later, which puts
    // the release at about 19 s.
    stage.seconds(18.9);
    EXPECT_EQ(stage.playerBody(), BodyType::static_);
    stage.seconds(0.2);
    EXPECT_EQ(stage.playerBody(), BodyType::dynamic);
}

// ---- 7_2: the stage clock, its bonus and the electric barrier ---------------------------------------

struct Stage7_2 : ClockStage {
    Level7_2* script = nullptr;
    Object* fure1 = nullptr;
    Object* fure3 = nullptr;

    explicit Stage7_2(int lives = 4) : ClockStage("Level 7_2", lives) {
        fure1 = &world->create("fure1");
        fure3 = &world->create("fure3");
        Object& s = world->create("Level7_2");
        script = &s.add<Level7_2>();
        // Handed over after add but before the first frame, when the script uses them.
        script->fure1 = fure1;
        script->fure3 = fure3;
        script->Timer = display;
    }
};

TEST_F(Countdown, Stage7_2StartsItsClockAtTheIntrosReleaseOrAtOnce) {
    for (int lives : {5, 4}) {
        SCOPED_TRACE(lives);
        Stage7_2 stage(lives);
        stage.frames(1);
        EXPECT_EQ(stage.display->text, "60");
        // With 4 lives the clock runs from the first frame; with 5 it waits for the intro's
        // release, within the next 12.1 s.
        EXPECT_EQ(stage.script->startCount, lives <= 4);
        EXPECT_EQ(stage.fure1->activeSelf(), lives <= 4);
        stage.seconds(12.1);
        EXPECT_TRUE(stage.script->startCount);
        EXPECT_TRUE(stage.fure1->activeSelf());
        // A second of the clock lasts a second and a frame.
        EXPECT_EQ(stage.script->currentTime, lives > 4 ? 60 : 49);
    }
}

TEST_F(Countdown, Stage7_2PaysItsBonusForTheTimeLeftOnce) {
    struct Case {
        int left;
        int bonus;
    };
    // The values sit on both sides of each limit: 30 and more pay 200, 20 to 29 pay 100, and 19 or
    // less pays nothing.
    for (const Case& c : {Case{35, 200}, Case{30, 200}, Case{29, 100}, Case{25, 100}, Case{20, 100},
                          Case{19, 0}, Case{15, 0}}) {
        SCOPED_TRACE(c.left);
        Stage7_2 stage;
        stage.frames(1);
        stage.script->currentTime = c.left;
        stage.exit->DoExit(true);
        stage.frames(2);
        // The exit has already settled the bonus, so this second call must add nothing.
        stage.script->finish();
        EXPECT_EQ(stage.session->score, c.bonus);
        EXPECT_FALSE(stage.fure3->activeSelf());
        EXPECT_FALSE(stage.script->startCount) << "the clock stops";
    }
}

TEST_F(Countdown, Stage7_2KillsTheBoyAtZeroAndStandsStillWhileHeIsDead) {
    Stage7_2 stage;
    stage.frames(1);
    // Written while the first tick is running; that tick and the two after it bring the clock to 0
    // in about 3.06 s.
    stage.script->currentTime = 3;
    stage.seconds(3.1);
    EXPECT_EQ(stage.script->currentTime, 0);
    EXPECT_FALSE(stage.boy->IsAlive());
    EXPECT_EQ(stage.display->text, "0");
    EXPECT_EQ(stage.display->color, countdown::red);

    // While he lies dead the clock holds: the second begun before his death ends, no other begins.
    Stage7_2 dead;
    dead.frames(1);
    dead.boy->DoDie();
    dead.frames(1);
    ASSERT_FALSE(dead.boy->IsAlive());
    dead.seconds(2.5);
    // One tick was under way when he died and took 60 to 59. Had the clock gone on, 2.5 s would
    // have taken a second one off.
    EXPECT_EQ(dead.script->currentTime, 59);
}

struct ElectricStage : ClockStage {
    // A Ref, because the zone removes its own object once the barrier is open.
    Ref<Level7_2_Electric> zone;
    Object* barrier = nullptr;
    Object* sparks = nullptr;

    ElectricStage() : ClockStage("Level 7_2") {
        // The set declares Fire and has no transition that could use the trigger up, so the test
        // can still read it afterwards.
        assets.write("Animations/Barrier.json",
                     R"({"parameters": {"Fire": "trigger"}, "default": "idle",
                         "states": {"idle": {"frames": ["Art/test.art#dot"]}}, "transitions": []})");
        barrier = &world->create("back2");
        barrier->transform().setPosition({10, 0});
        barrier->add<EdgeCollider>().setPoints({{0, 0}, {0, 4}});
        std::string error;
        barrier->add<Animator>().setAnimationSet(
            AnimationSet::loadAsset(world->assets(), "Animations/Barrier", error));
        sparks = &world->create("back2_1");
        Object& z = world->create("Electric");
        z.transform().setPosition({20, 20});
        auto& box = z.add<BoxCollider>();
        box.setSize({2, 2});
        box.setTrigger(true);
        zone = &z.add<Level7_2_Electric>();
        zone->back2 = barrier;
        zone->back2_1 = sparks;
    }
    // A weightless body that may carry an enemy, far from the zone.
    Object& walker(const std::string& name, bool enemy) {
        Object& o = world->create(name);
        o.setLayer(enemy ? "Enemy" : "Default");
        o.transform().setPosition({30, 20});
        o.add<Rigidbody>().setGravityScale(0);
        o.add<BoxCollider>();
        if (enemy)
            o.add<Enemy>().moveSpeed = 0;
        return o;
    }
    // Open means that the barrier's collider is off; the object itself stays and plays its
    // animation.
    bool open() const { return !barrier->get<EdgeCollider>()->enabled(); }
};

TEST_F(Countdown, Stage7_2BarrierOpensOnceTheEnemyCaughtInTheZoneIsDead) {
    ElectricStage stage;
    Ref<Object> crate = &stage.walker("Crate", false);
    Ref<Object> enemy = &stage.walker("Enemy", true);
    stage.frames(2);

    // An object that is no enemy enters first, to show that it does not use up the zone's single
    // catch.
    crate->transform().setPosition({20, 20});
    stage.frames(3);
    EXPECT_FALSE(stage.zone->done) << "only an enemy is caught";

    enemy->transform().setPosition({20, 20});
    stage.frames(3);
    ASSERT_TRUE(stage.zone->done);
    stage.seconds(1);
    EXPECT_FALSE(stage.open()) << "shut while the enemy lives";

    Enemy& e = *enemy->get<Enemy>();
    // The death is set by hand, with killCounter already at killCount, so that no hits have to be
    // played.
    e.killed = true;
    e.killCounter = e.killCount;
    stage.seconds(0.3);
    EXPECT_TRUE(stage.open());
    EXPECT_FALSE(stage.sparks->activeSelf());
    EXPECT_TRUE(stage.barrier->get<Animator>()->getBool("Fire"));
    EXPECT_FALSE(stage.zone) << "the zone removes itself";
    EXPECT_TRUE(enemy);
    // The zone is gone by now, so the body's delayed removal must not depend on it.
    stage.seconds(2.1);
    EXPECT_FALSE(enemy) << "the body goes 2 s later";
}

// ---- 7_5: two legs with Namiq's scene between them ------------------------------------------------

struct Stage7_5 : ClockStage {
    Level7_5* first = nullptr;
    Level7_5_Adnan* adnan = nullptr;
    // The first leg's object is removed after Namiq's scene. From then on this Ref is what may be
    // asked, and the plain pointer first must not be used.
    Ref<Object> firstObject;
    Object* cloud = nullptr;

    Stage7_5() : ClockStage("Level 7_5") {
        cloud = &world->create("Cloud");
        cloud->transform().setPosition({0, 40});
        cloud->add<Rigidbody>().setBodyType(BodyType::kinematic);
        cloud->add<BoxCollider>().setTrigger(true);
        // Keeps the cloud where it is, so that hiding and showing are its only changes.
        cloud->add<Level7_1_Cloud>().speedY = 0;
        // Made before the first leg, which needs the pointer to switch the second one on. Both
        // legs write to the same display.
        adnan = &zone<Level7_5_Adnan>("Adnan", {40, 1});
        adnan->Timer = display;
        first = &zone<Level7_5>("Level7_5", {20, 1});
        first->Timer = display;
        first->Adnan = adnan;
        firstObject = &first->object();
    }
    template <class T> T& zone(const std::string& name, Vec2 at) {
        Object& o = world->create(name);
        o.transform().setPosition(at);
        auto& box = o.add<BoxCollider>();
        box.setSize({2, 2});
        box.setTrigger(true);
        return o.add<T>();
    }
    void moveBoy(float x) {
        boy->transform().setPosition({x, 1});
        // Lets the contact with the zone begin and the script react.
        frames(2);
    }
};

TEST_F(Countdown, Stage7_5PaysEachLegForItsTimeLeftAndStartsAdnansClockAfterNamiqsScene) {
    struct Case {
        int namiqLeft, namiqBonus, adnanLeft, adnanBonus;
    };
    // The second leg pays double: 12 seconds left give 250 at Namiq and 500 at Adnan, 25 give 500
    // and 1000, and 9 give nothing at either.
    for (const Case& c : {Case{25, 500, 12, 500}, Case{12, 250, 25, 1000}, Case{9, 0, 9, 0}}) {
        SCOPED_TRACE(c.namiqLeft);
        Stage7_5 stage;
        stage.frames(1);
        EXPECT_FALSE(stage.adnan->object().activeSelf()) << "Adnan waits for the second leg";
        stage.first->currentTime = c.namiqLeft;

        stage.moveBoy(20);
        EXPECT_EQ(stage.session->score, c.namiqBonus);
        EXPECT_EQ(stage.playerBody(), BodyType::static_) << "held for Namiq's scene";
        EXPECT_FALSE(stage.cloud->activeSelf());
        // The leg was settled on arrival. A second payment would show in the total checked at the
        // end.
        stage.first->finish();
        // The scene is still running after 12.8 s and over 0.4 s later, so it lasts about 13 s.
        stage.seconds(12.8);
        EXPECT_FALSE(stage.adnan->startCount);
        stage.seconds(0.4);
        EXPECT_EQ(stage.playerBody(), BodyType::dynamic);
        EXPECT_TRUE(stage.cloud->activeSelf());
        EXPECT_FALSE(stage.firstObject) << "the first leg's script is gone";
        ASSERT_TRUE(stage.adnan->object().activeSelf());
        EXPECT_TRUE(stage.adnan->startCount);
        // The display has gone over to the second leg's clock, which begins at its full 45.
        EXPECT_EQ(stage.display->text, "45");

        stage.adnan->currentTime = c.adnanLeft;
        stage.moveBoy(40);
        stage.frames(2);
        EXPECT_TRUE(stage.exit->done) << "reaching Adnan ends the stage";
        EXPECT_EQ(stage.session->score, c.namiqBonus + c.adnanBonus);
        EXPECT_FALSE(stage.cloud->activeSelf()) << "the stage's end hides the clouds";
        stage.adnan->finish();
        // Settling again by either way must not pay, as the exit has already done so.
        stage.adnan->OnExit();
        EXPECT_EQ(stage.session->score, c.namiqBonus + c.adnanBonus) << "settled once";
    }
}

TEST_F(Countdown, Stage7_5KillsTheBoyWhenALegRunsOut) {
    Stage7_5 stage;
    stage.frames(1);
    stage.first->currentTime = 2;
    // Two ticks need about 2.04 s.
    stage.seconds(2.1);
    EXPECT_FALSE(stage.boy->IsAlive());
    EXPECT_EQ(stage.display->color, countdown::red);
}

// ---- 7_3: the targets and the score at time up ------------------------------------------------------

struct Stage7_3 : ClockStage {
    Level7_3* script = nullptr;
    Object* namiq = nullptr;
    std::vector<Level7_3_Target*> targets;

    explicit Stage7_3(int count) : ClockStage("Level 7_3") {
        namiq = &world->create("Namiq");
        Object& s = world->create("Level7_3");
        script = &s.add<Level7_3>();
        script->Timer = display;
        script->Namiq = namiq;
        for (int i = 0; i < count; ++i) {
            Object& t = world->create("Target " + std::to_string(i));
            t.transform().setPosition({10.0f + 3 * i, 30});
            targets.push_back(&t.add<Level7_3_Target>());
            // The script gets the same objects that the test keeps in targets, so a flag set
            // through one is seen through the other.
            script->Targets.push_back(&t);
        }
    }
    int shown() const {
        int n = 0;
        // Adds each flag as 0 or 1.
        for (auto* t : targets)
            n += t->object().activeSelf();
        return n;
    }
};

TEST_F(Countdown, Stage7_3ShowsTwoTargetsACycleAndKeepsTheFoundOnes) {
    Stage7_3 stage(6);
    stage.frames(1);
    EXPECT_TRUE(stage.script->startCount) << "4 lives: no intro";
    // Two draws a cycle; both may fall on the same target.
    EXPECT_GE(stage.shown(), 1);
    EXPECT_LE(stage.shown(), 2);
    EXPECT_FALSE(stage.exit->done);

    // A found target stays through the next cycle; the others shown are hidden again.
    Level7_3_Target* found = nullptr;
    for (auto* t : stage.targets)
        if (t->object().activeSelf() && !found)
            found = t;
    found->Deticted = true;
    // A little over one cycle of the draw.
    stage.seconds(5.1);
    EXPECT_TRUE(found->object().activeSelf());
    EXPECT_GE(stage.shown(), 1);
    // The found target plus at most two newly drawn ones. Both draws may repeat a target or hit
    // the found one, so the lower bound is 1.
    EXPECT_LE(stage.shown(), 3);

    // Every target hit ends the stage at the next cycle.
    for (auto* t : stage.targets)
        t->Killed = true;
    // The hits are noticed when the next cycle begins, so the wait again covers one.
    stage.seconds(5.1);
    EXPECT_TRUE(stage.exit->done);
    EXPECT_FALSE(stage.script->startCount);
    EXPECT_FALSE(stage.namiq->activeSelf());
}

TEST_F(Countdown, Stage7_3EndsByScoreAtTimeUpOrKillsTheBoy) {
    // One score on each side of the 500 points that decide between the exit and the player's
    // death.
    for (int score : {600, 400}) {
        SCOPED_TRACE(score);
        Stage7_3 stage(3);
        stage.frames(1);
        stage.session->score = score;
        stage.script->currentTime = 2;
        stage.seconds(2.1);
        EXPECT_EQ(stage.script->currentTime, 0);
        EXPECT_EQ(stage.exit->done, score >= 500);
        EXPECT_EQ(stage.boy->IsAlive(), score >= 500);
        // Long enough for another tick, which would take the time below zero.
        stage.seconds(2);
        EXPECT_EQ(stage.script->currentTime, 0) << "the clock stops at zero";
    }
}

// More targets than can be drawn, none of those within reach left: a cycle shows nothing and the game
// goes on instead of drawing for ever.
TEST_F(Countdown, Stage7_3NeverHangsOnTargetsBeyondTheDrawnSixteen) {
    // Draws reach the first sixteen targets. With all of those hit, the two left over can never
    // come up, and a loop that drew until it found a free one would not end.
    Stage7_3 stage(18);
    for (int i = 0; i < 16; ++i)
        stage.targets[i]->Killed = true;
    // That this frame returns at all is the main check.
    stage.frames(1);
    EXPECT_EQ(stage.shown(), 0);
    EXPECT_FALSE(stage.exit->done) << "two targets are left";
}

} // namespace
