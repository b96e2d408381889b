#include "Scripts/Tiki.hpp"

#include "Scripts/TikiStart.hpp"
#include "StoryTestWorld.hpp"

#include <gtest/gtest.h>

using namespace engine;
using story_test::StoryWorld;

namespace {

// Tiki, a 1 x 1 weightless body facing right at x 0, inside a narrow turning zone that he leaves
// within a unit (at x 0.5), with a wide turning zone ahead from x 8 to 12.
struct TikiRun : ::testing::Test {
    TikiRun() {
        body = &stage.mover("Tiki", {0, 0});
        tiki = &body->object().add<Tiki>();
        stage.box("Near", "Default", {-0.2f, 0}, {0.4f, 3}, true);
        stage.box("Turn", "Default", {10, 0}, {4, 3}, true);
    }
    float scaleX() const { return body->object().transform().localScale().x; }

    StoryWorld stage;
    Rigidbody* body = nullptr;
    Tiki* tiki = nullptr;
};

TEST_F(TikiRun, WaitsUntilReleasedThenRunsTheWayHeFaces) {
    stage.frames(5);
    EXPECT_FALSE(tiki->start);
    EXPECT_EQ(body->velocity().x, 0);

    tiki->start = true;
    stage.frames(2);
    EXPECT_FLOAT_EQ(body->velocity().x, tiki->moveSpeed);

    body->object().transform().setLocalScale({-1, 1, 1});
    stage.frames(2);
    EXPECT_FLOAT_EQ(body->velocity().x, -tiki->moveSpeed);
}

TEST_F(TikiRun, LeavingTheReleaseZoneStartsHimAndTheZoneGoes) {
    // The boy walks out of the release zone above Tiki; Tiki is released by it.
    stage.box("Release", "Default", {0, 0}, {3, 3}, true).object().add<TikiStart>();
    Rigidbody& boy = stage.mover("Boy", {0, 1.1f});
    stage.frames(2);
    EXPECT_FALSE(tiki->start);
    boy.object().transform().setPosition({-20, 0});
    stage.frames(2);
    EXPECT_TRUE(tiki->start);
    EXPECT_FALSE(stage.world->find<TikiStart>());
}

TEST_F(TikiRun, TurnsAtTheFarZoneButNotWithinAUnitOfTheLastTurn) {
    stage.frames(1);
    tiki->start = true;
    stage.frames(10);
    EXPECT_GT(scaleX(), 0) << "a zone left within a unit of the last turn does not turn him";
    EXPECT_EQ(tiki->lastPos.x, 0);
    EXPECT_GT(body->velocity().x, 0);

    // On to the turning zone: out of its right edge (x 12 plus half his width) he turns round.
    while (scaleX() > 0 && body->object().transform().position().x < 20)
        stage.frames(1);
    const Vec3 turnedAt = body->object().transform().position();
    EXPECT_NEAR(turnedAt.x, 12.5f, 0.5f);
    EXPECT_EQ(tiki->lastPos.x, turnedAt.x);
    const Vec3 scale = body->object().transform().localScale();
    EXPECT_EQ(scale, (Vec3{-1, 1, 0}));
    stage.frames(2);
    EXPECT_FLOAT_EQ(body->velocity().x, -tiki->moveSpeed);

    // Back through the zone and out of its left edge: far enough from the last turn, so he turns again.
    while (scaleX() < 0 && body->object().transform().position().x > 0)
        stage.frames(1);
    EXPECT_NEAR(body->object().transform().position().x, 7.5f, 0.5f);
    EXPECT_GT(scaleX(), 0);
}

} // namespace
