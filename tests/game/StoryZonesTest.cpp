#include "Scripts/Absi.hpp"
#include "Scripts/FindLina.hpp"
#include "Scripts/LevelEvent.hpp"
#include "Scripts/Levels/FindAbsi.hpp"
#include "Scripts/Levels/StartRobot.hpp"
#include "StoryTestWorld.hpp"

#include <gtest/gtest.h>

using namespace engine;
using story_test::StoryWorld;

namespace {

constexpr Vec2 zoneAt{10, 0};
constexpr Vec3 inZone{10, 0, 0};
// The zone reaches from x 8.5 to 11.5, so a body 1 wide at x -20 is well outside it.
constexpr Vec3 away{-20, 0, 0};

// A 3 x 3 trigger zone at zoneAt, a music player and a stand-in player away from it.
struct Zones : ::testing::Test {
    Zones() {
        stage.music();
        zone = &stage.box("Zone", "Default", zoneAt, {3, 3}, true).object();
        boy = &stage.standIn({away.x, away.y});
        flags = boy->object().get<Animator>();
    }
    // The zone object while it is in the scene, or null.
    Object* zoneLeft() const { return stage.world->findByName("Zone"); }
    // Changing the position alone sets nothing off: the physics has to step before the zone sees
    // the body, hence the frames. The object stays inside until leave() is called.
    void enter(Object& o) {
        o.transform().setPosition(inZone);
        stage.frames(2);
    }
    void leave(Object& o) {
        o.transform().setPosition(away);
        stage.frames(2);
    }
    Absi& companion() {
        // Starts clear of both the zone and the player at {-20, 0}, so nothing touches it before a
        // test moves it.
        Rigidbody& body = stage.mover("Absi", {-30, 5});
        return body.object().add<Absi>();
    }

    StoryWorld stage;
    // Not to be used after a script has removed the zone; zoneLeft() looks it up by name instead.
    Object* zone = nullptr;
    Player* boy = nullptr;
    Animator* flags = nullptr;
};

// ---- Robot zone -----------------------------------------------------------------------------------

TEST(RobotZone, SetsOrClearsThePlayersFlagAndGoes) {
    struct Case {
        bool stop;
        bool before;
        bool after;
    };
    // Each row starts with the flag opposite to the expected result, so a zone that did nothing
    // would fail both.
    for (const Case c : {Case{false, false, true}, Case{true, true, false}}) {
        // The zone is gone after one use, so each case needs a world of its own.
        StoryWorld fresh;
        Object& z = fresh.box("Zone", "Default", zoneAt, {3, 3}, true).object();
        z.add<StartRobot>().stop = c.stop;
        Player& p = fresh.standIn({away.x, away.y});
        auto* animator = p.object().get<Animator>();
        animator->setBool("Robot", c.before);
        fresh.frames(2);
        p.transform().setPosition(inZone);
        fresh.frames(2);
        EXPECT_EQ(animator->getBool("Robot"), c.after) << "stop " << c.stop;
        EXPECT_FALSE(fresh.world->find<StartRobot>()) << "stop " << c.stop;
    }
}

TEST_F(Zones, TheCompanionInTheRobotZoneIsRemovedAndTheZoneStaysForThePlayer) {
    zone->add<StartRobot>();
    Absi& absi = companion();
    stage.frames(2);
    enter(absi.object());
    EXPECT_FALSE(stage.world->find<Absi>());
    ASSERT_TRUE(zoneLeft());
    EXPECT_FALSE(flags->getBool("Robot"));

    enter(boy->object());
    EXPECT_TRUE(flags->getBool("Robot"));
    EXPECT_FALSE(zoneLeft());
}

TEST_F(Zones, OtherThingsInTheRobotZoneChangeNothing) {
    zone->add<StartRobot>();
    // Parked 5 above the player, so the two bodies do not touch.
    Rigidbody& crate = stage.mover("Crate", {away.x, 5});
    stage.frames(2);
    enter(crate.object());
    EXPECT_TRUE(zoneLeft());
}

// ---- Level event ----------------------------------------------------------------------------------

TEST_F(Zones, TheLevelEventStartsOnEveryEntryOfTheLivingPlayerOnly) {
    zone->add<LevelEvent>();
    Animator& scene = stage.animate(*zone);
    Rigidbody& crate = stage.mover("Crate", {away.x, 5});
    stage.frames(2);

    // The three visits differ in one thing each: a body that is no player, the player dead, the
    // player alive. Only the last may set the trigger.
    enter(crate.object());
    EXPECT_FALSE(scene.getBool("Start"));
    leave(crate.object());

    boy->isAlive = false;
    enter(boy->object());
    EXPECT_FALSE(scene.getBool("Start")) << "a dead player";
    leave(boy->object());

    boy->isAlive = true;
    enter(boy->object());
    EXPECT_TRUE(scene.getBool("Start"));
    // The animation set has no transition that would use the trigger up, so it is cleared by hand;
    // the next true can then come only from the second entry.
    scene.resetTrigger("Start");
    leave(boy->object());
    enter(boy->object());
    EXPECT_TRUE(scene.getBool("Start")) << "it fires again";
    EXPECT_TRUE(zoneLeft());
}

// ---- Finding Lina ---------------------------------------------------------------------------------

TEST_F(Zones, FindingLinaActsOnceAndTheZoneGoesFiveSecondsLater) {
    zone->add<FindLina>();
    stage.frames(2);
    // Done without enter(), because the time has to be noted after the first frame, when the zone
    // acts.
    boy->transform().setPosition(inZone);
    stage.frames(1);
    const double actedAt = stage.world->time().time;
    stage.frames(1);
    EXPECT_TRUE(flags->getBool("FindLina"));
    EXPECT_EQ(stage.playing(), "FindLina");

    // A second entry while the zone waits to go does nothing.
    flags->resetTrigger("FindLina");
    // Together with the cleared trigger, the other clip makes a second action visible: it would
    // bring the FindLina music back.
    stage.world->find<LevelMusic>()->PlayMainAudio();
    leave(boy->object());
    enter(boy->object());
    EXPECT_FALSE(flags->getBool("FindLina"));
    EXPECT_EQ(stage.playing(), "MainAudio");

    // The limit of 10 seconds ends the loop if the zone never goes, and the check below then fails
    // instead of the test hanging.
    while (zoneLeft() && stage.world->time().time < actedAt + 10)
        stage.frames(1);
    EXPECT_NEAR(stage.world->time().time - actedAt, FindLina::removeSeconds, 0.03);
}

// ---- Finding Absi ---------------------------------------------------------------------------------

TEST_F(Zones, FindingAbsiStartsHisRunWithItsMusicAndTheZoneGoes) {
    zone->add<FindAbsi>();
    Absi& absi = companion();
    stage.frames(2);
    enter(boy->object());
    EXPECT_TRUE(absi.startRun);
    EXPECT_EQ(stage.playing(), "FindAbsi");
    EXPECT_FALSE(zoneLeft());
}

} // namespace
