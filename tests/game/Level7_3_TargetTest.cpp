/*
 * Plays out a target's life in a small world built in code: a boy's body is placed on and off the
 * target's trigger, and the tests read the flag on his animator, the shots in flight and the
 * session's score. The fixture writes layers, art, animation and shot template as temporary files
 * before the code that reads them runs, then runs one frame before a test acts. Time moves only in
 * whole frames after that, so every wait is a number of 0.02 s steps.
 */
#include "Scripts/Levels/Level7_3_Target.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "Scripts/Levels/Missle.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/AnimationSet.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "support/TestWorld.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr double step = 0.02;

// A target on "Pickup" with a trigger capsule, Namiq standing to its lower left, a stand-in boy on
// "Player" (a body and a box; his script only marks him) with the "Deticting" flag, and a shot
// template like the stage's: a trigger on "Player" without gravity, flying right at first.
class TargetStage : public ::testing::Test {
protected:
    TargetStage() {
        LevelManager::ResetProgressTables();
        assets.write("Physics.json", testing_support::gameLayers());
        assets.write("Art/t.art", "palette\n    x #ffffff\n\nsprite dot\n    x\n");
        assets.write("Animations/Boy.json", R"({"parameters": {"Deticting": false}, "default": "idle",
            "states": {"idle": {"frames": ["Art/t.art#dot"]}}, "transitions": []})");
        assets.write("Prefabs/Shot.json", R"({"name": "Shot", "layer": "Player", "components": [
            {"type": "Rigidbody", "gravityScale": 0},
            {"type": "BoxCollider", "isTrigger": true, "size": [0.4, 0.4]},
            {"type": "Missle", "TimeOut": 4, "player": true}]})");
        world = std::make_unique<World>(assets.root());
        world->addSystem<Physics>(*world);
        session = &world->create("Session").add<GamePlay>();

        Object& b = world->create("Boy");
        b.setLayer("Player");
        boyBody = &b.add<Rigidbody>();
        boyBody->setGravityScale(0);
        b.add<BoxCollider>().setSize({1, 2});
        std::string error;
        boyAnimator = &b.add<Animator>();
        boyAnimator->setAnimationSet(AnimationSet::loadAsset(world->assets(), "Animations/Boy", error));
        b.add<Player>().setEnabled(false);
        // The boy is parked 30 units off before the target exists, so the fixture's first frame
        // cannot already count as an entry.
        away();

        namiq = &world->create("Namiq");
        namiq->transform().setPosition({-6, -3});

        Object& t = world->create("Target");
        t.setLayer("Pickup");
        t.transform().setPosition({0, 0});
        t.add<CapsuleCollider>().setSize({1, 1.5f});
        t.get<CapsuleCollider>()->setTrigger(true);
        target = &t.add<Level7_3_Target>();
        target->Namiq = namiq;
        target->playerProjectle = Template::loadAsset(world->assets(), "Shot", error);
        EXPECT_TRUE(target->playerProjectle) << error;
        world->frame(step);
    }

    void away() { boyBody->setPosition({30, 0}); }
    void boyAtTarget() { boyBody->setPosition({0, 0}); }
    void seconds(double s) {
        // Rounding rather than cutting off keeps a quotient just below a whole number from losing
        // a frame; 1.5 s gives 75 frames.
        testing_support::runFrames(*world, static_cast<int>(std::lround(s / step)), step);
    }
    // Counts live scripts in the whole world; the loaded template is not among them, as one entry
    // is expected to give exactly 1.
    int shotsInFlight() const { return static_cast<int>(world->findAll<Missle>().size()); }

    testing_support::TempAssets assets;
    std::unique_ptr<World> world;
    GamePlay* session = nullptr;
    Rigidbody* boyBody = nullptr;
    Animator* boyAnimator = nullptr;
    Object* namiq = nullptr;
    Level7_3_Target* target = nullptr;
};

// The entries come at about 0, 0.2 and 1.3 s. The second falls within a second of the first shot
// and adds none, the third fires. The first shot must still exist then for the count to be 2.
TEST_F(TargetStage, TwoEntriesWithinASecondFireOneShotAndTheFlagFollowsTheBoy) {
    namiq->transform().setPosition({-100, 0}); // so far that no shot arrives during the test
    boyAtTarget();
    seconds(0.1);
    EXPECT_TRUE(target->Deticted);
    EXPECT_TRUE(boyAnimator->getBool("Deticting"));
    EXPECT_EQ(shotsInFlight(), 1);

    away();
    seconds(0.1);
    EXPECT_FALSE(boyAnimator->getBool("Deticting"));
    EXPECT_TRUE(target->Deticted) << "a found target stays found";
    boyAtTarget();
    seconds(0.1);
    EXPECT_EQ(shotsInFlight(), 1) << "second entry within the second";

    away();
    seconds(1);
    boyAtTarget();
    seconds(0.05);
    EXPECT_EQ(shotsInFlight(), 2) << "an entry after the second fires again";
}

TEST_F(TargetStage, TheSteeredShotReachesTheTargetAndAHitGivesOneHundredPointsOnce) {
    boyAtTarget();
    seconds(0.05);
    away();
    // The null check lets a missing shot fail the assertion below instead of crashing on object().
    Object* shot = world->find<Missle>() ? &world->find<Missle>()->object() : nullptr;
    ASSERT_NE(shot, nullptr);
    EXPECT_FLOAT_EQ(shot->transform().localScale().x, 1) << "faces the target on its right";
    EXPECT_FLOAT_EQ(shot->transform().localScale().y, -2) << "the target is above Namiq";

    seconds(1.5);
    EXPECT_TRUE(target->Killed);
    EXPECT_EQ(session->score, 100);
    // With the capsule off, no trigger is left at the spot for the second shot to meet.
    EXPECT_FALSE(target->object().get<CapsuleCollider>()->enabled());

    // A second shot through the spot hits nothing any more.
    target->startRoutine(target->initPlayerProjectle(namiq->transform().position(), {0, 0, 0}));
    // The same wait was enough for the first shot to arrive from the same place, so an unchanged
    // score means a pass without a hit, not a shot still on its way.
    seconds(1.5);
    EXPECT_EQ(session->score, 100);
}

} // namespace
