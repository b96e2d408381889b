/*
 * Runs the stage scripts of world 4 inside small scenes built in code and checks what they do to
 * the player, enemies, exit, markers and music. A World4Stage writes the animation assets, then
 * creates the session, the closed exit and the boy, who is animated from one of those assets. A
 * test adds the script and the objects it works on, advances the world by frames or seconds, and
 * only then reads the result. Coins and bodies are removed or moved by hand, so the timing of each
 * event is under the test's control.
 */
#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "Scripts/CoinPickup.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/JumpHere.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Levels/Enemy_4_2.hpp"
#include "Scripts/Levels/Gravity_4_4.hpp"
#include "Scripts/Levels/LastEnemy_4_4.hpp"
#include "Scripts/Levels/Level4_1.hpp"
#include "Scripts/Levels/Level4_2.hpp"
#include "Scripts/Levels/Level4_3.hpp"
#include "Scripts/Levels/Level4_4.hpp"
#include "Scripts/Levels/Lina_4_2.hpp"
#include "Scripts/Levels/Rami_4_2.hpp"
#include "StoryTestWorld.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace engine;
using story_test::StoryWorld;

namespace {

// Every trigger the stage scripts of world 4 set, and a second set for the last phase of 4_4.
const char* world4Animations = R"({"parameters": {"Level4_1_intro": "trigger", "Level4_2_intro": "trigger",
    "Level4_3_intro": "trigger", "Level4_4_intro": "trigger", "Run_4_1": "trigger", "Fall": "trigger"},
    "default": "idle", "states": {"idle": {"frames": ["Art/test.art#dot"]}}, "transitions": []})";
// Holds none of the world 4 triggers. The 4_4 test only needs a set that is a different object
// from the boy's first one, so that it can tell the two apart by pointer.
const char* viegleAnimations = R"({"parameters": {"Floating": false},
    "default": "float", "states": {"float": {"frames": ["Art/test.art#dot"]}}, "transitions": []})";

// Stages of world 4 built in code: a level session with the given lives (4 by default: no intro), a
// closed level exit far off, and a stand-in player (tests move him and set his swimming by hand)
// animated with world 4's triggers.
struct World4Stage : StoryWorld {
    GamePlay* session = nullptr;
    LevelExit* exit = nullptr;
    Player* boy = nullptr;

    // The order matters: both JSON files must be written before set() loads one, and the boy must
    // exist before his animator can take it. The lives are set before a test adds its script, so
    // the script finds the right count on its first frame.
    explicit World4Stage(int lives = 4) {
        assets.write("Animations/World4.json", world4Animations);
        assets.write("Animations/Viegle.json", viegleAnimations);
        session = &world->create("GamePlay").add<GamePlay>();
        session->playerLives = lives;
        exit = &farExit();
        // Starts closed so that a script opening it can be seen.
        exit->CanExit = false;
        boy = &standIn({-40, 0});
        boy->object().get<Animator>()->setAnimationSet(set("World4"));
    }
    // A failed load marks the test as failed with the loader's message but does not stop it, so
    // the caller then goes on with a null set.
    std::shared_ptr<const AnimationSet> set(const std::string& name) {
        std::string error;
        auto loaded = AnimationSet::loadAsset(world->assets(), "Animations/" + name, error);
        EXPECT_TRUE(loaded) << error;
        return loaded;
    }
    // A still trigger box carrying script T.
    template <class T> T& zone(const std::string& name, Vec2 at, Vec2 size = {2, 2}) {
        // The box is placed, sized and made a trigger before T is added, so the script joins an
        // object that is already complete.
        Object& o = world->create(name);
        o.transform().setPosition(at);
        auto& box = o.add<BoxCollider>();
        box.setSize(size);
        box.setTrigger(true);
        return o.add<T>();
    }
    std::vector<Object*> coins(int n) {
        std::vector<Object*> out;
        for (int i = 0; i < n; ++i) {
            Object& o = world->create("Coin");
            // Coin 0 is at x 100, coin 1 at 103, coin 2 at 106, all far from the boy at x -40.
            // Tests take them away with remove(), not by walking over them.
            o.transform().setPosition({100.0f + 3 * i, 50});
            o.add<CoinPickup>();
            out.push_back(&o);
        }
        return out;
    }
    JumpHere& marker(bool ofEnemy) {
        auto& m = world->create("Marker").add<JumpHere>();
        m.Enemy = ofEnemy;
        return m;
    }
    // Reads a trigger like a bool. The set has no transitions that could use the trigger up, so it
    // can still be read on a later frame.
    bool triggered(const char* name) const { return boy->object().get<Animator>()->getBool(name); }
    // Shows whether an intro holds the boy: static while held, dynamic once released.
    BodyType boyBody() const { return boy->object().get<Rigidbody>()->bodyType(); }
};

class Level4 : public ::testing::Test {
protected:
    // The tables are reset through the class, not through a stage, so a new stage alone would not
    // clear progress left by an earlier test.
    void SetUp() override { LevelManager::ResetProgressTables(); }
};

// 5 and 4 lives are the two sides of the limit. With 5 the boy must be held on the first frame and
// until just before the stated time; with 4 he must stay dynamic throughout and the trigger must
// stay unset.
TEST_F(Level4, EachStageHoldsThePlayerForItsIntroOnlyAboveFourLives) {
    struct Case {
        const char* trigger;
        double seconds;
        std::function<void(Object&)> add;
    };
    const Case cases[] = {
        {"Level4_1_intro", 7, [](Object& o) { o.add<Level4_1>(); }},
        {"Level4_2_intro", 12, [](Object& o) { o.add<Level4_2>(); }},
        {"Level4_3_intro", 12, [](Object& o) { o.add<Level4_3>(); }},
        {"Level4_4_intro", 8, [](Object& o) { o.add<Level4_4>(); }},
    };
    for (const Case& c : cases)
        for (int lives : {5, 4}) {
            SCOPED_TRACE(std::string(c.trigger) + " with " + std::to_string(lives) + " lives");
            // A new stage for each pair of script and lives keeps triggers and held bodies from
            // reaching the next case.
            World4Stage stage(lives);
            c.add(stage.world->create("Script"));
            stage.frames(1);
            const bool intro = lives > 4;
            EXPECT_EQ(stage.triggered(c.trigger), intro);
            EXPECT_EQ(stage.boyBody(), intro ? BodyType::static_ : BodyType::dynamic);
            // Together with the step of 0.2 below, this closes in on the release. For the 7 second
            // intro the boy is looked at after about 6.9 and 7.1 seconds.
            stage.seconds(c.seconds - 0.1);
            EXPECT_EQ(stage.boyBody(), intro ? BodyType::static_ : BodyType::dynamic);
            stage.seconds(0.2);
            EXPECT_EQ(stage.boyBody(), BodyType::dynamic);
        }
}

// The boy stays at x -40, well outside the 2 x 2 zone at the origin, so only the snowball can have
// set the trigger.
TEST_F(Level4, Stage1AnythingEnteringTheZoneSetsTheRunAnimation) {
    World4Stage stage;
    stage.zone<Level4_1>("Level4_1", {0, 0});
    stage.frames(2);
    EXPECT_FALSE(stage.triggered("Run_4_1"));
    stage.mover("Snowball", {0, 0});
    stage.frames(2);
    EXPECT_TRUE(stage.triggered("Run_4_1"));
}

// Rami at x 0 with a 3 x 3 trigger area and a picture, a marked area at x 20, Lina and a jump marker.
// Rami reaches the mark while the boy swims; otherwise he would go at once.
TEST_F(Level4, Stage2RamiOpensTheExitAtTheMarkThenCarriesTheSwimmerAndGoesWithLinaWhenHeLeavesTheWater) {
    World4Stage stage;
    JumpHere& marker = stage.marker(false);
    Object& lina = stage.world->create("Lina");
    lina.add<Lina_4_2>();
    Rigidbody& body = stage.mover("Rami", {0, 0});
    auto& area = body.object().add<BoxCollider>();
    area.setSize({3, 3});
    area.setTrigger(true);
    auto& picture = body.object().add<SpriteRenderer>();
    auto& rami = body.object().add<Rami_4_2>();
    stage.box("Arrival", "VichelsDestroy", {20, 0}, {4, 4}, true);
    stage.frames(1);

    // Rami's area reaches x 1.5, so a fish at 1.2 lies inside it while the marked area, from x 18
    // to 22, is still far away.
    stage.mover("Fish", {1.2f, 0});
    stage.frames(2);
    EXPECT_FALSE(rami.done) << "entries away from the mark do nothing";
    EXPECT_FALSE(stage.exit->CanExit);

    stage.boy->isSwimming = true;
    body.setPosition({20, 0});
    stage.frames(2);
    EXPECT_TRUE(rami.done);
    EXPECT_TRUE(rami.folowPlayer);
    EXPECT_TRUE(stage.exit->CanExit);
    // A marker is turned by mirroring it: its x scale goes from 1 to -1.
    EXPECT_EQ(marker.transform().localScale().x, -1);

    // Rami takes the boy's x and hangs 4 below him: with the boy at (-30, 2) he belongs at (-30,
    // -2). He is kinematic here, so gravity does not pull him off that place.
    stage.boy->transform().setPosition({-30, 2, 0});
    stage.frames(1);
    EXPECT_EQ(body.bodyType(), BodyType::kinematic);
    EXPECT_FLOAT_EQ(body.position().x, -30);
    EXPECT_FLOAT_EQ(body.position().y, -2);

    stage.boy->isSwimming = false;
    // Leaving the water ends the ride for good: Rami becomes static where he is, his picture goes
    // out and Lina is switched off.
    stage.frames(1);
    EXPECT_FALSE(rami.folowPlayer);
    EXPECT_EQ(body.bodyType(), BodyType::static_);
    EXPECT_FALSE(picture.enabled());
    EXPECT_FALSE(lina.activeSelf());

    // The boy swims again 20 units further right. If Rami still followed him, his x would become
    // -10 instead of staying -30.
    stage.boy->isSwimming = true;
    stage.boy->transform().setPosition({-10, 2, 0});
    stage.frames(2);
    EXPECT_FLOAT_EQ(body.position().x, -30) << "back in the water he no longer has Rami";
    EXPECT_FALSE(lina.activeSelf());
}

TEST_F(Level4, Stage2EnemiesFallAwayOnlyOnAMarkedArea) {
    for (const char* floor : {"Ground", "VichelsDestroy"}) {
        SCOPED_TRACE(floor);
        const bool falls = std::string(floor) == "VichelsDestroy";
        World4Stage stage;
        // The floor is solid and its top lies at y -0.5, so the enemy dropped from y 1 lands on
        // it. Only the layer differs between the two runs.
        stage.box("Floor", floor, {0, -1}, {6, 1}, false);
        Object& e = stage.world->create("Enemy");
        e.transform().setPosition({0, 1});
        auto& body = e.add<Rigidbody>();
        e.add<BoxCollider>();
        e.add<Animator>().setAnimationSet(stage.set("World4"));
        auto& enemy = e.add<Enemy_4_2>();
        // On the marked floor the loop ends as soon as the landing is noticed, so the times below
        // count from there. On plain ground done stays false and the limit of 100 frames ends the
        // loop.
        for (int i = 0; i < 100 && !enemy.done; ++i)
            stage.frames(1);
        EXPECT_EQ(enemy.done, falls);
        EXPECT_EQ(e.get<Animator>()->getBool("Fall"), falls);
        EXPECT_EQ(body.bodyType(), falls ? BodyType::static_ : BodyType::dynamic);
        // The fallen enemy must still exist 2.9 seconds after landing and be gone at 3.1, which
        // puts its removal at about 3 seconds. On plain ground it must outlast both.
        stage.seconds(2.9);
        EXPECT_TRUE(stage.world->find<Enemy_4_2>());
        stage.seconds(0.2);
        EXPECT_EQ(stage.world->find<Enemy_4_2>() == nullptr, falls);
    }
}

TEST_F(Level4, Stage3TheLastCoinReleasesThePlaneWithTheDangerMusicOnce) {
    World4Stage stage;
    Object& plane = stage.world->create("Plane");
    plane.add<Enemy>();
    LevelMusic& music = stage.music();
    std::vector<Object*> coins = stage.coins(2);
    auto& script = stage.world->create("Level4_3").add<Level4_3>();
    stage.frames(1);
    // The script finds the enemy by itself and switches its object off until the coins are gone.
    EXPECT_EQ(script.plane, plane.get<Enemy>());
    EXPECT_FALSE(plane.activeSelf());

    // Kept to show that taking the first coin leaves the music alone, and that the danger track
    // checked later is really a change.
    const std::string stageMusic = stage.playing();
    stage.world->remove(*coins[0]);
    stage.frames(2);
    EXPECT_FALSE(plane.activeSelf()) << "one coin is still left";
    EXPECT_EQ(stage.playing(), stageMusic);

    stage.world->remove(*coins[1]);
    stage.frames(2);
    EXPECT_TRUE(script.startEnemy);
    EXPECT_TRUE(plane.activeSelf());
    EXPECT_NE(stageMusic, "Level1_3");
    EXPECT_EQ(stage.playing(), "Level1_3");

    // Puts on another track by hand. A script that started the danger music again on later frames
    // would replace it, and the last check would fail.
    music.PlayFindLina();
    stage.frames(2);
    EXPECT_EQ(stage.playing(), "FindLina") << "the danger music starts once";
}

// The stage script's zone at x 10 with a picture, six coins, a plain and an enemy's jump marker, the
// last phase's object and the last wave with one enemy.
TEST_F(Level4, Stage4TheWaveComesAtFourCoinsAndTheLastPhaseOnlyOnEntryAfterIt) {
    World4Stage stage;
    std::vector<Object*> coins = stage.coins(6);
    JumpHere& plain = stage.marker(false);
    JumpHere& ofEnemy = stage.marker(true);
    Object& gravity = stage.world->create("Gravity");
    gravity.add<Gravity_4_4>();
    Object& wave = stage.world->create("LastEnemy");
    wave.add<LastEnemy_4_4>();
    Object& waveEnemy = stage.world->create("Enemy", &wave);
    waveEnemy.add<Enemy>();
    auto& script = stage.zone<Level4_4>("Level4_4", {10, 0});
    auto& picture = script.object().add<SpriteRenderer>();
    // Must be set before the script puts it on the boy; the last check compares against this same
    // pointer.
    script.ViegleAnimator = stage.set("Viegle");
    stage.frames(1);
    EXPECT_FALSE(gravity.activeSelf());
    EXPECT_FALSE(wave.activeSelf());

    Rigidbody& snowball = stage.mover("Snowball", {10, 0});
    stage.frames(2);
    EXPECT_FALSE(script.gravityStart) << "an entry before the last phase does nothing";
    // Takes the snowball out of the zone, so that moving it back later counts as a new entry.
    snowball.setPosition({30, 0});
    stage.world->remove(*coins[0]);
    stage.frames(2);
    EXPECT_FALSE(script.startViegle) << "5 coins left";
    EXPECT_FALSE(wave.activeSelf());
    EXPECT_EQ(plain.transform().localScale().x, 1);

    // Of six coins four are now left, which is the count that starts the wave; at five nothing
    // happened.
    stage.world->remove(*coins[1]);
    stage.frames(2);
    EXPECT_TRUE(script.startViegle);
    EXPECT_TRUE(wave.activeSelf());
    EXPECT_FALSE(waveEnemy.activeSelf()) << "the wave holds its enemies until its zone is entered";
    EXPECT_EQ(plain.transform().localScale().x, -1);
    // Only markers that do not belong to an enemy are turned.
    EXPECT_EQ(ofEnemy.transform().localScale().x, 1);
    EXPECT_FALSE(gravity.activeSelf());

    // The same entry that did nothing earlier now starts the last phase, because the wave has
    // already begun.
    snowball.setPosition({10, 0});
    stage.frames(2);
    EXPECT_TRUE(script.gravityStart);
    EXPECT_TRUE(gravity.activeSelf());
    EXPECT_FALSE(picture.enabled());
    EXPECT_EQ(stage.boy->object().get<Animator>()->animationSet(), script.ViegleAnimator);
}

} // namespace
