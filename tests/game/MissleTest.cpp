/*
 * Flies missiles through a physics world and checks when they remove themselves. One ends through
 * its lifetime, or a short while after its trigger box has left an obstacle. Each test keeps a Ref
 * to the missile's object, which turns false once the object is gone, and so can look for it after
 * running frames. Times are chosen on both sides of the expected moment.
 */
#include "Scripts/Levels/Missle.hpp"

#include "Scripts/Player.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Registry.hpp"
#include "support/TestWorld.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace engine;
using testing_support::TempAssets;

namespace {

constexpr double step = 0.02;

// Missiles as stage scripts make them: a small trigger box on a body without gravity, flying at a
// set velocity. Obstacles are still solid boxes.
class MissileStage : public ::testing::Test {
protected:
    MissileStage() {
        world = std::make_unique<World>(assets.root());
        world->addSystem<Physics>(*world);
    }

    // Gravity is switched off so the missile keeps its height and its x is simply speed times
    // time. The box is a trigger, so it passes through walls and is not stopped by them.
    Missle& missile(Vec2 at, Vec2 velocity, int timeOut = 0) {
        Object& m = world->create("Missle");
        m.transform().setPosition(at);
        auto& body = m.add<Rigidbody>();
        body.setGravityScale(0);
        body.setVelocity(velocity);
        auto& box = m.add<BoxCollider>();
        box.setSize({0.2f, 0.2f});
        box.setTrigger(true);
        auto& script = m.add<Missle>();
        script.TimeOut = timeOut;
        return script;
    }
    Object& wall(Vec2 center) {
        Object& w = world->create("Wall");
        w.transform().setPosition(center);
        w.add<BoxCollider>().setSize({1, 4});
        return w;
    }
    void seconds(double s) {
        // Rounds instead of truncating: 0.3 / 0.02 may come out just under 15 in floating point,
        // and a cast alone would then lose a frame.
        testing_support::runFrames(*world, static_cast<int>(std::lround(s / step)), step);
    }

    // Declared before the world, which is built on its root folder, so it is destroyed after the
    // world.
    TempAssets assets;
    std::unique_ptr<World> world;
};

TEST_F(MissileStage, ALifetimeOfThreeSecondsEndsTheMissileAfterAboutThreeSeconds) {
    Ref<Object> m = &missile({0, 0}, {0, 0}, 3).object();
    seconds(2.9);
    ASSERT_TRUE(m);
    // The counter holds whole seconds: after 2.9 s it reads 2, and the missile goes when the third
    // is reached.
    EXPECT_EQ(m->get<Missle>()->currentTime, 2);
    seconds(0.3);
    EXPECT_FALSE(m);
}

TEST_F(MissileStage, WithoutALifetimeAMissileInOpenAirStays) {
    for (int timeOut : {0, -1}) {
        // The second missile starts at y -10, clear of the first, which is still in the world at y
        // 0.
        Ref<Object> m = &missile({0, static_cast<float>(timeOut) * 10}, {0, 0}, timeOut).object();
        seconds(5);
        EXPECT_TRUE(m) << timeOut;
        EXPECT_EQ(m->get<Missle>()->currentTime, 0);
    }
}

TEST_F(MissileStage, PassingThroughAWallRemovesTheMissileThreeTenthsAfterItComesOut) {
    wall({5, 0}); // from x 4.5 to 5.5
    Missle& m = missile({0, 0}, {10, 0});
    Ref<Object> flying = &m.object();
    // It touches the wall from x 4.4 and comes out past x 5.6, at about 0.56 s.
    seconds(0.5);
    ASSERT_TRUE(flying) << "removed while still inside the wall";
    // At 0.8 s only about 0.24 s have passed since it left the wall. The next 0.12 s bring the
    // clock to 0.92 s, beyond the due time of about 0.86 s.
    seconds(0.3);
    ASSERT_TRUE(flying) << "removed before 0.3 s had passed";
    seconds(0.12);
    EXPECT_FALSE(flying);
}

TEST_F(MissileStage, OtherMissilesAndCloudsAreNoObstacles) {
    Object& still = missile({5, 0}, {0, 0}).object();
    still.get<BoxCollider>()->setSize({1, 1});
    // Clouds belong to the world-7 stages; where that type is registered, one is placed too.
    if (const TypeInfo* cloudType = Registry::global().find("Level7_1_Cloud")) {
        Object& cloud = world->create("Cloud");
        cloud.transform().setPosition({10, 0});
        cloud.add<BoxCollider>().setSize({1, 1});
        cloud.addComponent(cloudType->make());
    }
    Ref<Object> flying = &missile({0, 0}, {10, 0}).object();
    // At speed 10 it covers 20 units, past the still missile at 5 and the cloud at 10. Had it
    // counted the cloud, it would be gone by about 1.4 s.
    seconds(2);
    EXPECT_TRUE(flying);
}

TEST_F(MissileStage, TheFlagPlayerKeepsAMissileThatLeavesThePlayer) {
    Object& p = world->create("Player");
    p.transform().setPosition({0, 0});
    p.add<BoxCollider>().setSize({1, 2});
    p.add<Player>().setEnabled(false);
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        // It starts inside the player's box and is out after about 0.06 s, so one second is ample
        // for the removal when the flag is off.
        Missle& m = missile({0, 0}, {10, 0});
        m.player = flag;
        Ref<Object> flying = &m.object();
        seconds(1);
        EXPECT_EQ(static_cast<bool>(flying), flag);
        if (flying)
            world->remove(*flying);
        // Gives the world a few frames to finish the removal before the next missile is made.
        seconds(0.1);
    }
}

} // namespace
