/*
 * Checks how an exit turns a player walking in, or a direct request, into the end of a stage: the
 * event is raised first, then waits and an optional closing animation pass, and at last the end
 * canvas takes the place of the play canvas. The fixture puts a player and an exit area into a
 * loaded stage scene. Delays are measured by running frames until a condition holds, so they are
 * compared with two frames of slack.
 */
#include "Scripts/LevelExit.hpp"

#include "GamePlayFixture.hpp"
#include "engine/anim/AnimationSet.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Assets.hpp"

#include <functional>

using namespace stage_flow;
using engine::BodyType;

namespace {

// Stage 1_1 with a player standing at x 0 (no gravity) and an exit area at x 5.
class LevelExitTest : public StageFlowTest {
protected:
    engine::Object* player = nullptr;
    LevelExit* exit = nullptr;
    int raised = 0;

    void SetUp() override {
        StageFlowTest::SetUp();
        // The set has a trigger but no transition that could use it up, so triggerSet() can still
        // read it after the frame in which it was set.
        assets.write("Animations/Boy.json", R"({"parameters": {"Reach": "trigger"}, "default": "idle",
            "states": {"idle": {}}, "transitions": []})");
        world->addSystem<engine::Physics>(*world);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with the
        // pointers below still null.
        ASSERT_TRUE(world->loadSceneNow("Level 1_1"));
        player = &world->create("Player");
        player->setLayer("Player");
        auto& body = player->add<engine::Rigidbody>();
        body.setGravityScale(0);
        player->add<engine::BoxCollider>();
        auto& animator = player->add<engine::Animator>();
        std::string error;
        animator.animations = engine::AnimationSet::loadAsset(world->assets(), "Animations/Boy", error);
        ASSERT_TRUE(animator.animations) << error;
        engine::Object& area = world->create("LevelExit");
        area.transform().setPosition({5, 0, 0});
        area.add<engine::BoxCollider>().setTrigger(true);
        exit = &area.add<LevelExit>();
        exit->HasExit.subscribe([this] { ++raised; });
    }
    void closeWithAnimation(bool keepAnimation, bool firstPos);
    engine::Rigidbody& body() { return *player->get<engine::Rigidbody>(); }
    // Both halves of the switch must have happened; an end canvas shown over the play canvas does
    // not count.
    bool endCanvasShown() { return canvasOn<GameEndCanvas>() && !canvasOn<GamePlayCanvas>(); }
    bool triggerSet() { return player->get<engine::Animator>()->getBool("Reach"); }
    // Game seconds until the condition holds, frame by frame; -1 when it does not within limit.
    double secondsUntil(const std::function<bool()>& condition, double limit) {
        // The condition is tested after each frame, so a hit is always above 0 and the -1 of a
        // miss fails the callers' comparisons. A condition that is never true turns the call into
        // a plain wait.
        const double start = world->time().time;
        while (world->time().time - start < limit) {
            world->frame(step);
            if (condition())
                return world->time().time - start;
        }
        return -1;
    }
};

} // namespace

TEST_F(LevelExitTest, WalkingInEndsTheStageAfterTheExitWait) {
    exit->ExitWait = 0.5f;
    world->frame(step);
    EXPECT_FALSE(canvasOn<GameEndCanvas>()) << "the first frame switches the end canvas off";
    EXPECT_FALSE(canvasOn<NextLexelCanvas>());
    // At 10 units a second the 5 units to the exit take at most half a second, well inside the
    // limit of 2.
    body().setVelocity({10, 0});
    EXPECT_GT(secondsUntil([&] { return raised > 0; }, 2), 0);
    // Raising the event does not hide the player yet; that comes with the end canvas.
    EXPECT_TRUE(player->activeSelf());
    const double shown = secondsUntil([&] { return endCanvasShown(); }, 2);
    EXPECT_NEAR(shown, 0.5, 2 * step);
    EXPECT_FALSE(player->activeSelf()) << "the player vanishes";
    body().setVelocity({-10, 0});
    player->setActive(true);
    secondsUntil([] { return false; }, 1); // out and back in
    EXPECT_EQ(raised, 1);
}

TEST_F(LevelExitTest, AClosedExitIgnoresRequestsUntilForced) {
    exit->CanExit = false;
    world->frame(step);
    body().setVelocity({10, 0});
    secondsUntil([] { return false; }, 1);
    exit->DoExit(false);
    secondsUntil([] { return false; }, 0.2);
    EXPECT_EQ(raised, 0) << "dropped, not queued";
    EXPECT_FALSE(canvasOn<GameEndCanvas>());

    // A forced request opens the exit and raises the event within the call, before another frame
    // runs.
    exit->DoExit(true);
    EXPECT_TRUE(exit->CanExit);
    EXPECT_EQ(raised, 1);
    EXPECT_GT(secondsUntil([&] { return endCanvasShown(); }, 1), 0);
}

TEST_F(LevelExitTest, RequestsAfterTheFirstAreIgnored) {
    world->frame(step);
    exit->DoExit(false);
    exit->DoExit(true);
    exit->DoExit(false);
    EXPECT_EQ(raised, 1);
    // Even the forced request starts no second routine beside the first, so the waits run only
    // once.
    EXPECT_EQ(exit->routineCount(), 1u);
}

// With a closing animation (AnimationWait 1, PlayAnimationSeconds 3, ExitWait 2) the trigger is set
// 1 s after the request with the player frozen, and the end canvas comes 5 s after it.
void LevelExitTest::closeWithAnimation(bool keepAnimation, bool firstPos) {
    exit->PlayAnimationTrigger = "Reach";
    exit->AnimationWait = 1;
    exit->PlayAnimationSeconds = 3;
    exit->ExitWait = 2;
    exit->keepAnimation = keepAnimation;
    exit->PlayAnimationFirstPos = firstPos;
    world->frame(step);
    // The player is moved only after the first frame, so the place to return to is x 0, where it
    // stood when the stage began.
    player->transform().setPosition({2, 0, 0});
    exit->DoExit(false);
    EXPECT_FALSE(exit->object().get<engine::BoxCollider>()->isTrigger()) << "solid while animating";
    EXPECT_EQ(player->transform().position().x, firstPos ? 0.f : 2.f);

    EXPECT_NEAR(secondsUntil([&] { return triggerSet(); }, 3), 1, 2 * step);
    EXPECT_EQ(body().bodyType(), BodyType::static_) << "frozen in place";
    // The clock starts anew at the trigger, so 5 is the 3 s of animation plus the exit wait of 2;
    // counted from the request it is 6.
    EXPECT_NEAR(secondsUntil([&] { return endCanvasShown(); }, 8), 5, 2 * step);
    EXPECT_TRUE(exit->object().get<engine::BoxCollider>()->isTrigger());
    EXPECT_EQ(player->activeSelf(), keepAnimation);
    EXPECT_EQ(raised, 1);
}

TEST_F(LevelExitTest, ClosingAnimationHidesThePlayer) {
    closeWithAnimation(false, true);
}

TEST_F(LevelExitTest, ClosingAnimationWithKeepAnimationLeavesThePlayerShown) {
    closeWithAnimation(true, false);
}
