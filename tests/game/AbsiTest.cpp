#include "Scripts/Absi.hpp"

#include "Scripts/Player.hpp"
#include "engine/anim/Animation.hpp"
#include "engine/anim/AnimationSet.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Assets.hpp"
#include "support/TestWorld.hpp"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::TempAssets;

namespace {

constexpr double step = 0.02;

// Every trigger of the follower leads to a state of its own, so the state playing tells which
// trigger came last and its state time tells whether it was set again.
const char* followerAnimations = R"({
    "parameters": {"Run": "trigger", "Run2_2": "trigger", "Climb": "trigger", "Swim1": "trigger", "Idle": "trigger"},
    "default": "wait",
    "states": {"wait": {"length": 1}, "run": {"length": 1}, "run2_2": {"length": 1}, "climb": {"length": 1},
               "swim": {"length": 1}, "idle": {"length": 1}},
    "transitions": [
        {"from": "any", "to": "run", "when": {"Run": true}},
        {"from": "any", "to": "run2_2", "when": {"Run2_2": true}},
        {"from": "any", "to": "climb", "when": {"Climb": true}},
        {"from": "any", "to": "swim", "when": {"Swim1": true}},
        {"from": "any", "to": "idle", "when": {"Idle": true}}
    ]})";

// A player whose script is off (the test sets his velocity, facing and mode flags by hand) and a
// follower with a body of gravity 3, a trigger box and an animator, on layers that do not collide.
class FollowerStage : public ::testing::Test {
protected:
    FollowerStage() {
        assets.write("Physics.json", R"({"layers": ["Default", "Player", "Companion"],
                                         "ignore": [["Player", "Companion"]]})");
        assets.write("Animations/Follower.json", followerAnimations);
        world = std::make_unique<World>(assets.root());
        world->addSystem<Physics>(*world);
        world->addSystem<Animation>(*world);

        Object& p = world->create("Player");
        p.setLayer("Player");
        p.transform().setLocalScale({-1, 1, 1});
        playerBody = &p.add<Rigidbody>();
        playerBody->setGravityScale(0);
        playerBody->setFreezeRotation(true);
        p.add<BoxCollider>();
        player = &p.add<Player>();
        player->setEnabled(false);

        Object& f = world->create("Absi");
        f.setLayer("Companion");
        f.transform().setPosition({-6, 0});
        body = &f.add<Rigidbody>();
        body->setGravityScale(3);
        body->setFreezeRotation(true);
        f.add<BoxCollider>().setTrigger(true);
        f.add<SpriteRenderer>();
        std::string error;
        animator = &f.add<Animator>();
        animator->setAnimationSet(AnimationSet::loadAsset(world->assets(), "Animations/Follower", error));
        absi = &f.add<Absi>();
    }

    void frames(int n) { testing_support::runFrames(*world, n, step); }
    Vec2 followerAt() const { return absi->transform().position().xy(); }
    Vec2 playerAt() const { return player->transform().position().xy(); }

    TempAssets assets;
    std::unique_ptr<World> world;
    Player* player = nullptr;
    Rigidbody* playerBody = nullptr;
    Absi* absi = nullptr;
    Rigidbody* body = nullptr;
    Animator* animator = nullptr;
};

TEST_F(FollowerStage, RigidFollowingKeepsTwoUnitsBehindARunningPlayerAndTriggersRunOnce) {
    absi->folowPlayer = true;
    playerBody->setVelocity({10, 0});
    frames(1);
    for (int i = 0; i < 20; ++i) {
        const Vec2 before = playerAt();
        frames(1);
        // The follower is placed in the physics step, before the step moves the player on.
        EXPECT_NEAR(followerAt().x, before.x - 2, 1e-4);
        EXPECT_NEAR(followerAt().y, before.y, 1e-4);
    }
    EXPECT_EQ(body->bodyType(), BodyType::kinematic);
    EXPECT_FLOAT_EQ(absi->transform().localScale().x, 1); // -1 (player facing right) times scale -1
    EXPECT_EQ(animator->currentState(), "run");
    EXPECT_GT(animator->stateTime(), 0.3) << "Run was set again after the first step";
    EXPECT_TRUE(absi->isRunning);
    EXPECT_FALSE(absi->isIdle);
}

TEST_F(FollowerStage, APlayerAtWalkingPaceCountsAsStandingStill) {
    struct Case {
        float speed;
        const char* state;
        float expectedX; // relative to the player before the step
    };
    // Standing, he faces right (x scale -1): the follower stands at his back, copying his scale.
    for (const Case& c : {Case{1.8f, "idle", -2}, Case{1.81f, "run", -2}, Case{0, "idle", -2}}) {
        SCOPED_TRACE(c.speed);
        absi->isIdle = absi->isRunning = false;
        absi->folowPlayer = true;
        playerBody->setVelocity({c.speed, 0});
        frames(2);
        const Vec2 before = playerAt();
        frames(1);
        EXPECT_EQ(animator->currentState(), c.state);
        EXPECT_NEAR(followerAt().x, before.x + c.expectedX, 1e-4);
    }
    // Standing still the follower takes the player's own scale.
    EXPECT_FLOAT_EQ(absi->transform().localScale().x, -1);
}

TEST_F(FollowerStage, ClimbingPlacesTheFollowerBelowWithoutGravityUntilThePlayerLeavesTheLadder) {
    absi->folowPlayer = true;
    frames(1); // first frame: the stored gravity scale is 3
    player->isClimbing = true;
    const Vec2 at = playerAt();
    frames(3);
    EXPECT_NEAR(followerAt().x, at.x, 1e-4);
    EXPECT_NEAR(followerAt().y, at.y - 4, 1e-4);
    EXPECT_FLOAT_EQ(body->gravityScale(), 0);
    EXPECT_EQ(animator->currentState(), "climb");

    player->isClimbing = false;
    frames(1);
    EXPECT_FLOAT_EQ(body->gravityScale(), 3);
    EXPECT_FALSE(absi->isClimbing);
}

TEST_F(FollowerStage, SwimmingPlacesTheFollowerOnTheSideThePlayerFaces) {
    absi->folowPlayer = true;
    player->isSwimming = true;
    struct Case {
        float playerScaleX;
        float offset;
    };
    for (const Case& c : {Case{1, 2.5f}, Case{-1, -2.5f}}) {
        player->transform().setLocalScale({c.playerScaleX, 1, 1});
        frames(1);
        EXPECT_NEAR(followerAt().x, playerAt().x + c.offset, 1e-4);
        EXPECT_NEAR(followerAt().y, playerAt().y, 1e-4);
        EXPECT_FLOAT_EQ(absi->transform().localScale().x, c.playerScaleX);
    }
    EXPECT_EQ(animator->currentState(), "swim");
}

TEST_F(FollowerStage, DynamicFollowingSteersTowardThePlayerAndStopsWithinRunDistance) {
    absi->folowPlayer = true;
    absi->dynamicFolow = true;
    body->setGravityScale(0);
    absi->transform().setPosition({6, 0}); // right of the player, beyond runDistance
    frames(1);
    EXPECT_EQ(body->bodyType(), BodyType::dynamic);
    EXPECT_FLOAT_EQ(body->velocity().x, -9);
    // Right of the player it faces by scale (-1) times its own x scale (1).
    EXPECT_FLOAT_EQ(absi->transform().localScale().x, -1);

    // Left of the player the speed points right.
    absi->transform().setPosition({-6, 0});
    frames(1);
    EXPECT_FLOAT_EQ(body->velocity().x, 9);

    // Within runDistance a standing player makes it idle and leaves its velocity alone.
    absi->transform().setPosition({1.5f, 0});
    body->setVelocity({0.5f, 0});
    frames(1);
    EXPECT_EQ(animator->currentState(), "idle");
    EXPECT_NEAR(body->velocity().x, 0.5f, 1e-4);
}

TEST_F(FollowerStage, ThePlayerGoneWhileFollowingRemovesTheFollowerInTheNextStep) {
    absi->folowPlayer = true;
    frames(2);
    Ref<Object> follower = &absi->object();
    world->remove(player->object());
    frames(1); // the player goes at the end of this frame
    ASSERT_TRUE(follower);
    frames(1);
    EXPECT_FALSE(follower);
}

TEST_F(FollowerStage, TheFirstScriptedRunCopiesTheVelocityOnlyNearAndMovingRightOrUp) {
    absi->Run();
    EXPECT_TRUE(absi->startRun);
    absi->folowPlayer = true; // the scripted run wins over following
    body->setGravityScale(0);
    struct Case {
        float followerX;
        Vec2 playerVelocity;
        bool copies;
    };
    for (const Case& c : {Case{-3, {4, 0}, true}, Case{-3, {0, 2}, true}, Case{-3, {-4, 0}, false},
                          Case{-6, {4, 0}, false}, Case{3, {4, -1}, true}}) {
        SCOPED_TRACE(c.followerX);
        playerBody->setPosition({0, 0});
        playerBody->setVelocity(c.playerVelocity);
        body->setPosition({c.followerX, 0});
        body->setVelocity({0, 0});
        frames(1);
        const Vec2 v = body->velocity();
        EXPECT_EQ(v.x == c.playerVelocity.x && v.y == c.playerVelocity.y, c.copies);
    }
    EXPECT_EQ(body->bodyType(), BodyType::dynamic);
}

TEST_F(FollowerStage, TheSecondScriptedRunCopiesOnlyLeftwardHorizontalSpeed) {
    absi->run2_2 = true;
    body->setGravityScale(0);
    frames(1);
    EXPECT_TRUE(absi->startRun2);
    EXPECT_EQ(animator->currentState(), "run2_2");

    absi->transform().setPosition({-3, 0});
    playerBody->setPosition({0, 0});
    body->setVelocity({0, 1});
    playerBody->setVelocity({-4, 3});
    frames(1);
    EXPECT_FLOAT_EQ(body->velocity().x, -4);
    EXPECT_FLOAT_EQ(body->velocity().y, 1);

    // Without a player the second run just waits.
    Ref<Object> follower = &absi->object();
    world->remove(player->object());
    frames(3);
    EXPECT_TRUE(follower);
}

TEST_F(FollowerStage, SomethingEnteringTheTriggerSwitchesFollowingOnAndStopFolowLeavesItInPlace) {
    absi->folowPlayerOnCollide = true;
    frames(1);
    EXPECT_FALSE(absi->isFolowPlayer());
    Object& touch = world->create("Touch");
    touch.transform().setPosition(absi->transform().position());
    touch.add<Rigidbody>().setGravityScale(0);
    touch.add<BoxCollider>();
    frames(2);
    ASSERT_TRUE(absi->isFolowPlayer());

    absi->StopFolow();
    const Vec2 at = followerAt();
    playerBody->setVelocity({10, 0});
    frames(10);
    EXPECT_FALSE(absi->isFolowPlayer());
    EXPECT_NEAR(followerAt().x, at.x, 1e-4);
    EXPECT_EQ(body->bodyType(), BodyType::kinematic);
}

} // namespace
