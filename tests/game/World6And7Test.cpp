// The stage scripts of worlds 6 and 7 that are neither countdowns nor shoot-outs: stage 6_1's held coin
// and end scene; stage 6_3's arena, way back, bomb and viegle; stage 6_4's scene; stage 7_4's pushed
// viegle and its clean-up.

#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "Scripts/Absi.hpp"
#include "Scripts/CoinPickup.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/JumpHere.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Levels/LastEnemy_4_4.hpp"
#include "Scripts/Levels/Level6_1.hpp"
#include "Scripts/Levels/Level6_3.hpp"
#include "Scripts/Levels/Level6_3_back.hpp"
#include "Scripts/Levels/Level6_3_viegle.hpp"
#include "Scripts/Levels/Level6_4.hpp"
#include "Scripts/Levels/Level7_4.hpp"
#include "StoryTestWorld.hpp"
#include "engine/physics/PolygonCollider.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/Graphic.hpp"

#include <gtest/gtest.h>
#include <string>

using namespace engine;

namespace {

// The single state has no transitions, so a trigger set by a script changes no picture and needs
// no further art.
const char* viegleAnimations = R"({"parameters": {"Viegle_2": "trigger", "Viegle_3": "trigger",
    "Level6_3_intro": "trigger", "Level7_4_intro": "trigger"},
    "default": "idle", "states": {"idle": {"frames": ["Art/test.art#dot"]}}, "transitions": []})";

// A stage of worlds 6 and 7 built in code: a level session, a closed level exit far off, and the
// story world's builders; `exits` counts the exit's HasExit.
struct World67Stage : story_test::StoryWorld {
    // The pointers refer to components owned by the world, which the stage keeps alive.
    GamePlay* session = nullptr;
    LevelExit* exit = nullptr;
    int exits = 0;

    explicit World67Stage(int lives = 5) {
        assets.write("Animations/Viegle.json", viegleAnimations);
        session = &world->create("GamePlay").add<GamePlay>();
        // Scripts can behave differently by lives: stage 6_4 plays its scene with 5 and not with
        // 4, so tests choose the number here.
        session->playerLives = lives;
        exit = &farExit();
        // The handler keeps a pointer to this stage, so the stage must stay where it was built and
        // not be copied or moved.
        exit->HasExit.subscribe([this] { ++exits; });
        exit->CanExit = false;
    }
    std::shared_ptr<const AnimationSet> viegleSet() {
        std::string error;
        return AnimationSet::loadAsset(world->assets(), "Animations/Viegle", error);
    }
    // A still trigger box carrying script T.
    template <class T> T& zone(const std::string& name, Vec2 at, Vec2 size) {
        // The zone has no Rigidbody and so stays still; bodies have to be moved into it. The
        // script is added after its collider is complete, and a test sets the script's fields
        // before running the first frame.
        Object& o = world->create(name);
        o.transform().setPosition(at);
        auto& box = o.add<BoxCollider>();
        box.setSize(size);
        box.setTrigger(true);
        return o.add<T>();
    }
    // The companion, weightless, with its trigger off so only the tests make it follow.
    Absi& bomb(Vec2 at) { return mover("Absi", at, "Default").object().add<Absi>(); }
    // The viegle: a weightless body whose one collider, a 2 x 2 polygon trigger, takes things in and
    // tells when the player touches it.
    Level6_3_viegle& viegle(Vec2 at) {
        // Its corners lie 1 unit from the centre, so at {10, 10} it covers 9 to 11 both ways.
        // Being weightless, it moves only as its script or a test tells it.
        Object& o = world->create("Viegle");
        o.transform().setPosition(at);
        o.add<Rigidbody>().setGravityScale(0);
        auto& shape = o.add<PolygonCollider>();
        shape.setPoints({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
        shape.setTrigger(true);
        o.add<Animator>().setAnimationSet(viegleSet());
        return o.add<Level6_3_viegle>();
    }
    Vec2 velocity(Object& o) { return o.get<Rigidbody>()->velocity(); }
};

class World6And7 : public ::testing::Test {
protected:
    // The progress tables belong to LevelManager itself and outlive a test's world, so they are
    // reset before each test to keep one result from reaching the next.
    void SetUp() override { LevelManager::ResetProgressTables(); }
};

// ---- Stage 6_1 -------------------------------------------------------------------------------------

TEST_F(World6And7, Stage6_1HoldsTheLastCoinUntilItsEndSceneWhichPlaysOnce) {
    World67Stage stage(4);
    stage.ground();
    Player& boy = stage.player({0, 0});
    Object& coins = stage.world->create("Coins");
    // Two coins share the name LAST so that the test can tell which one is held: the later one,
    // not the first one found.
    CoinPickup& early = stage.world->create("LAST", &coins).add<CoinPickup>();
    CoinPickup& last = stage.world->create("LAST", &coins).add<CoinPickup>();
    CoinPickup& other = stage.world->create("Coin", &coins).add<CoinPickup>();
    Object& wave = stage.world->create("LastEnemy");
    Object& waiting = stage.mover("Waiting", {30, 10}, "Enemy").object();
    // The enemy becomes a child of the wave before the wave's script is added, so the script finds
    // it there on its first frame.
    waiting.transform().setParent(&wave);
    waiting.add<Enemy>();
    wave.add<LastEnemy_4_4>();
    Level6_1& script = stage.zone<Level6_1>("Level6_1", {10, 20}, {2, 2});
    // A plain body sets the scene off, 20 units above the boy, which shows that he is held still
    // by the script and not by touching the zone himself.
    Rigidbody& visitor = stage.mover("Visitor", {20, 20});
    stage.frames(2);
    EXPECT_FALSE(last.object().activeSelf()) << "the last coin named LAST is held back";
    EXPECT_TRUE(early.object().activeSelf() && other.object().activeSelf());
    EXPECT_FALSE(waiting.activeSelf()) << "the wave waits";

    visitor.transform().setPosition({10, 20});
    stage.frames(2);
    EXPECT_TRUE(script.end);
    EXPECT_EQ(boy.object().get<Rigidbody>()->bodyType(), BodyType::static_);
    // The two waits close in on the scene's length: nothing is released after 5.8 seconds,
    // everything is after 6.1, so it lasts about 6.
    stage.seconds(5.8);
    EXPECT_FALSE(last.object().activeSelf());
    stage.seconds(0.3);
    EXPECT_EQ(boy.object().get<Rigidbody>()->bodyType(), BodyType::dynamic);
    EXPECT_TRUE(last.object().activeSelf());
    EXPECT_TRUE(waiting.activeSelf()) << "the last wave is out";

    // Leaving first makes the next move a real second entry; a replay would turn the boy static
    // again.
    visitor.transform().setPosition({20, 20});
    stage.frames(2);
    visitor.transform().setPosition({10, 20});
    stage.frames(2);
    EXPECT_EQ(boy.object().get<Rigidbody>()->bodyType(), BodyType::dynamic) << "the scene plays once";
}

// ---- Stage 6_3 -------------------------------------------------------------------------------------

TEST_F(World6And7, TheArenaWidensTheCameraAndReleasesTheHeldEnemyOnce) {
    World67Stage stage;
    Object& cam = stage.world->create("Virtual Camera");
    auto& camera = cam.add<Camera>();
    // Placed far from the arena, so its being switched off and on comes from the script and not
    // from contact with the visitor.
    Enemy& allam = stage.mover("Allam", {-30, 0}, "Enemy").object().add<Enemy>();
    Level6_3& arena = stage.zone<Level6_3>("Level6_3", {0, 20}, {4, 4});
    arena.cameraList = {&cam};
    Rigidbody& visitor = stage.mover("Visitor", {20, 20});
    stage.frames(2);
    EXPECT_FALSE(allam.object().activeSelf()) << "held back from the first frame";
    EXPECT_EQ(camera.lensSize, 7);

    auto visit = [&](Vec2 at) {
        visitor.transform().setPosition(at);
        stage.frames(2);
    };
    visit({0, 20});
    EXPECT_EQ(camera.lensSize, 17);
    EXPECT_TRUE(allam.object().activeSelf());
    visit({20, 20});
    EXPECT_EQ(camera.lensSize, 7) << "left while the exit is closed";

    // Switched off by hand, because an enemy that is already active could not show whether the
    // second entry releases it again.
    allam.object().setActive(false);
    visit({0, 20});
    EXPECT_EQ(camera.lensSize, 17);
    EXPECT_FALSE(allam.object().activeSelf()) << "released once only";

    // Opened while the visitor is still inside, so this leaving differs from the earlier one only
    // in the exit: the lens stays at 17 instead of going back to 7.
    stage.exit->CanExit = true;
    visit({20, 20});
    EXPECT_EQ(camera.lensSize, 17) << "wide for good once the exit is open";
}

TEST_F(World6And7, TheCompanionsFirstFollowingTurnsTheMarkersAndGivesTwoHundredPoints) {
    World67Stage stage(4);
    stage.standIn({-20, 0}); // the companion leaves a stage without a player while following
    Absi& absi = stage.bomb({-10, 0});
    Object& marker = stage.world->create("Marker");
    marker.add<JumpHere>();
    stage.zone<Level6_3>("Level6_3", {0, 20}, {4, 4});
    stage.frames(2);
    EXPECT_EQ(stage.session->score, 0);

    absi.folowPlayer = true;
    stage.frames(2);
    // Stopping and starting again gives a second following. If that counted too, the score would
    // be 400 and the marker's scale would be turned back to 1.
    absi.StopFolow();
    stage.frames(2);
    absi.folowPlayer = true;
    stage.frames(2);
    EXPECT_EQ(stage.session->score, 200);
    EXPECT_EQ(marker.transform().localScale().x, -1) << "turned once";
}

// The way back, bumped by the player, the companion following in between, the bomb's flight and hit.
struct WayBack {
    // Members are built in the order written, so the stage must stay first: the player, companion
    // and viegle below are created in its world.
    World67Stage stage;
    Player& boy = stage.standIn({0, 0});
    Absi& absi = stage.bomb({-3, 0});
    Level6_3_viegle& viegle = stage.viegle({20, 8});
    Text* timer = nullptr;
    Level6_3_back* back = nullptr;
    // The way back is removed after the bomb's hit. This Ref can be asked about that, while the
    // plain pointer above must not be used afterwards.
    Ref<Object> backObject;

    WayBack() {
        Object& b = stage.world->create("Back");
        b.transform().setPosition({5, 0});
        // Solid, not a trigger, with its left edge at x 4.5, where the player bumps into it.
        b.add<BoxCollider>().setSize({1, 1});
        timer = &stage.world->create("Timer").add<Text>();
        back = &b.add<Level6_3_back>();
        back->Timer = timer;
        backObject = &b;
        stage.frames(2);
    }
    // Runs until the timer is lowered to `left`; a tick lasts a second and up to a frame.
    void untilTimer(int left) {
        // The frame limit ends the loop even if the count never starts. _killTimer is already one
        // lower than the number last shown: after the first tick the text says 60 and the field
        // 59.
        for (int i = 0; i < 4000 && back->_killTimer > left; ++i)
            stage.frames(1);
    }
    // The player runs into the way back and is put back where he was.
    void bump() {
        Rigidbody& body = *boy.object().get<Rigidbody>();
        // With half a width of 0.5 his right side is at x 4, half a unit short of the way back; at
        // speed 10 he meets it after 0.05 seconds.
        body.transform().setPosition({3.5f, 0});
        body.setVelocity({10, 0});
        stage.frames(5);
        // A weightless body would keep drifting, so he is stopped before being put back.
        body.setVelocity({0, 0});
        body.transform().setPosition({0, 0});
        stage.frames(2);
    }
};

TEST_F(World6And7, TheWayBackTimerCountsFromSixtyTurnsRedAtNineAndKillsAtZero) {
    WayBack run;
    EXPECT_EQ(run.timer->text, "");
    run.bump();
    EXPECT_TRUE(run.back->startCount);
    EXPECT_TRUE(run.absi.folowPlayerOnCollide) << "the companion may now be picked up";
    EXPECT_EQ(run.back->_killTimer, 59);
    EXPECT_EQ(run.timer->text, "60") << "shown before it is lowered";

    // At 10 the text still has its old colour and at 9 it is red, which fixes the change to that
    // one tick.
    run.untilTimer(10);
    EXPECT_NE(run.timer->color, (Color{1, 0, 0, 1}));
    run.untilTimer(9);
    EXPECT_EQ(run.timer->color, (Color{1, 0, 0, 1}));
    run.boy.setEnabled(true);
    run.untilTimer(1);
    EXPECT_TRUE(run.boy.IsAlive());
    // One tick is left and lasts a second and up to a frame, so 1.1 seconds are enough for it.
    run.stage.seconds(1.1);
    EXPECT_FALSE(run.boy.IsAlive()) << "the timer ran out";
}

TEST_F(World6And7, TheBombFliesToTheViegleAndItsHitPaysMoreWithTimeLeft) {
    struct Case {
        int timeLeft;
        int points;
    };
    // This stage has no Level6_3 zone to pay for the first following, so the whole score comes
    // from the hit: 400 with 25 left, 200 with 15 left.
    for (Case c : {Case{25, 400}, Case{15, 200}}) {
        SCOPED_TRACE(c.timeLeft);
        WayBack run;
        run.bump();
        run.untilTimer(c.timeLeft);
        // Set by hand in place of a pick-up. The first bump started the count; this second one,
        // with the companion following, sends the bomb off and ends it.
        run.absi.folowPlayer = true;
        run.bump();
        EXPECT_TRUE(run.back->done);
        EXPECT_FALSE(run.absi.isFolowPlayer()) << "put down for its flight";
        EXPECT_EQ(run.timer->text, "");
        EXPECT_EQ(run.back->GetTimer(), c.timeLeft);

        // Taken before the flight, since the companion is destroyed at the viegle and its
        // reference cannot be used after that.
        Ref<Absi> bomb = &run.absi;
        run.stage.seconds(5);
        EXPECT_FALSE(bomb) << "taken in by the viegle";
        EXPECT_EQ(run.viegle.state, 3);
        EXPECT_FALSE(run.backObject) << "the timer goes with the hit";
        EXPECT_EQ(run.stage.session->score, c.points);
    }
}

TEST_F(World6And7, TheViegleBouncesAfterAnEnemyFallsAfterTheBombAndOnlyThenHelpsLina) {
    World67Stage stage;
    Player& boy = stage.standIn({0, 0});
    Level6_3_viegle& viegle = stage.viegle({10, 10});
    // The player starts with the story animation set, so finding this one on him at the end shows
    // that helping Lina changed it.
    viegle.lastPlayerAnimator = stage.viegleSet();
    Ref<Object> enemy = &stage.mover("Enemy", {30, 10}, "Enemy").object();
    enemy->add<Enemy>();
    stage.frames(2);

    enemy->transform().setPosition({10, 10});
    stage.frames(2);
    EXPECT_FALSE(enemy) << "an enemy that enters is removed";
    EXPECT_EQ(viegle.state, 2);
    EXPECT_EQ(stage.velocity(viegle.object()), (Vec2{-1, 1}));

    // The viegle has been moving since the enemy entered, so the player is put at its present
    // position and not at {10, 10}.
    boy.transform().setPosition(viegle.transform().position());
    stage.frames(2);
    EXPECT_FALSE(viegle.linaHelped) << "touched before the hit";
    EXPECT_FALSE(stage.exit->CanExit);
    // Taken away again so that the touch after the bomb's hit is a new contact.
    boy.transform().setPosition({0, 0});
    stage.frames(2);

    // The order matters: the bomb takes the viegle from state 2 to 3, and the player's touch
    // counts only in state 3.
    Absi& absi = stage.bomb({30, 10});
    absi.transform().setPosition(viegle.transform().position());
    stage.frames(2);
    EXPECT_EQ(viegle.state, 3);
    EXPECT_EQ(stage.velocity(viegle.object()).y, -10);
    EXPECT_EQ(stage.session->score, 200);

    boy.transform().setPosition(viegle.transform().position());
    stage.frames(2);
    EXPECT_TRUE(viegle.linaHelped);
    EXPECT_TRUE(stage.exit->CanExit);
    EXPECT_EQ(boy.object().get<Animator>()->animationSet(), viegle.lastPlayerAnimator);
}

// ---- Stage 6_4 -------------------------------------------------------------------------------------

TEST_F(World6And7, Stage6_4IsASixtyFiveSecondSceneOnFiveLivesAndFreePlayOnFour) {
    // Five and four lie on either side of the limit, as the scene needs more than 4 lives.
    for (int lives : {5, 4}) {
        SCOPED_TRACE(lives);
        World67Stage stage(lives);
        stage.exit->CanExit = true;
        stage.ground();
        Player& boy = stage.player({0, 0});
        stage.world->create("Level6_4").add<Level6_4>();
        stage.frames(1);
        const BodyType held = lives > 4 ? BodyType::static_ : BodyType::dynamic;
        EXPECT_EQ(boy.object().get<Rigidbody>()->bodyType(), held);
        // With the frame before it this stays just short of 65 seconds; the next 0.2 go past it.
        // The 1500 points and the exit must therefore come in that gap, and with four lives not at
        // all.
        stage.seconds(64.9);
        EXPECT_EQ(stage.session->score, 0);
        EXPECT_EQ(stage.exits, 0);
        stage.seconds(0.2);
        EXPECT_EQ(stage.session->score, lives > 4 ? 1500 : 0);
        EXPECT_EQ(stage.exits, lives > 4 ? 1 : 0);
        EXPECT_EQ(boy.object().get<Rigidbody>()->bodyType(), held) << "never released";
    }
}

// ---- Stage 7_4 -------------------------------------------------------------------------------------

TEST_F(World6And7, Stage7_4PushesTheViegleOnEveryEntryAndClearsTheStageAtTheExit) {
    World67Stage stage;
    Player& boy = stage.standIn({0, 0});
    // Only a plain body stands in for the viegle here, without its stage 6_3 script, so any speed
    // it has comes from Level7_4 or the test.
    Rigidbody& viegle = stage.mover("Viegle", {40, 10});
    Object& first = stage.world->create("First");
    Object& second = stage.world->create("Second");
    Object& last = stage.world->create("Last");
    Ref<Object> enemy = &stage.mover("Enemy", {-20, 0}, "Enemy").object();
    enemy->add<Enemy>();
    Level7_4& script = stage.zone<Level7_4>("Level7_4", {10, 0}, {2, 4});
    // The script's objects are set before the first frame, in which it already hides First and
    // Second.
    script.Viegle = &viegle.object();
    script.First = &first;
    script.Second = &second;
    script.Last = &last;
    stage.frames(1);
    EXPECT_FALSE(first.activeSelf());
    EXPECT_FALSE(second.activeSelf());
    stage.seconds(10.1);
    EXPECT_TRUE(first.activeSelf() && second.activeSelf()) << "shown at the intro's release";

    for (int entry = 0; entry < 2; ++entry) {
        // Stopped before each entry, so the second round passes only if the script pushes again; a
        // weightless body would otherwise still carry the first push.
        viegle.setVelocity({0, 0});
        boy.transform().setPosition({10, 0});
        stage.frames(2);
        EXPECT_EQ(viegle.velocity(), (Vec2{-2.5f, 1})) << entry;
        // The zone covers x 9 to 11, so back at 0 he has left it and the next round is a new
        // entry.
        boy.transform().setPosition({0, 0});
        stage.frames(2);
    }

    // Leaving through the exit raises HasExit, counted once. Last and the viegle are only switched
    // off and can still be asked, while the enemy is destroyed, so it is checked through its Ref.
    stage.exit->DoExit(true);
    stage.frames(2);
    EXPECT_EQ(stage.exits, 1);
    EXPECT_FALSE(last.activeSelf());
    EXPECT_FALSE(viegle.object().activeSelf());
    EXPECT_FALSE(enemy) << "no enemy left";
}

} // namespace
