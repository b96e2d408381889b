/*
 * Checks how CoinPickup pays points, cools down and leaves the scene, using a hand body that the
 * tests teleport into a coin or push against a block. CoinStage builds a world with physics, audio
 * and a GamePlay session, whose score is the main measure. Contacts begin inside a world frame, so
 * each test moves the hand, runs frames and then reads score, counters and whether the object
 * still exists. A first frame before the first touch lets new objects start.
 */
#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "Scripts/CoinPickup.hpp"
#include "Scripts/LevelExit.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Assets.hpp"
#include "support/TestWorld.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace engine;
using testing_support::gameLayers;
using testing_support::TempAssets;

namespace {

constexpr double step = 0.02;

// A level session, coins on "Pickup" as the coin template has them, and a hand on the "Player"
// layer (a body with two boxes, like the player's capsule and feet) that the test moves in and out.
class CoinStage : public ::testing::Test {
protected:
    CoinStage() {
        // The tables are static and outlive a world, so they are reset before the session is made.
        LevelManager::ResetProgressTables();
        assets.write("Physics.json", gameLayers());
        assets.write("Audio/test.sfx", "sound coin\n    pitch B5\n    duration 0.3\n");
        world = std::make_unique<World>(assets.root());
        world->addSystem<Physics>(*world);
        world->addSystem<Audio>(*world, AudioOptions{true});
        session = &world->create("Session").add<GamePlay>();

        Object& h = world->create("Hand");
        h.setLayer("Player");
        hand = &h.add<Rigidbody>();
        // Without gravity the hand stays where a test puts it.
        hand->setGravityScale(0);
        hand->setFreezeRotation(true);
        h.add<BoxCollider>().setSize({1, 1});
        h.add<BoxCollider>().setSize({0.8f, 0.4f});
        away();
    }

    CoinPickup& addCoin(Vec2 at, bool solid = false) {
        Object& o = world->create("Coin");
        o.setLayer("Pickup");
        o.transform().setPosition(at);
        auto& box = o.add<BoxCollider>();
        box.setSize({0.8f, 0.8f});
        // A pickup is a trigger that is entered; a block is solid and is bumped.
        box.setTrigger(!solid);
        o.add<SpriteRenderer>();
        o.add<Animator>();
        return o.add<CoinPickup>();
    }

    // The hand enters the coin's area (one frame for the contact to begin), then leaves it.
    void touch(const CoinPickup& coin) {
        // The coin is read before the first frame and not after it: its last collection removes it
        // there, and the reference would then dangle.
        hand->setPosition(coin.transform().position().xy());
        world->frame(step);
        away();
        world->frame(step);
    }
    void away() { hand->setPosition({-20, 0}); }
    void runSeconds(double seconds) {
        // Rounded, because a quotient just below a whole number would lose a frame in a plain
        // cast; 2.1 s make 105 frames.
        testing_support::runFrames(*world, static_cast<int>(std::lround(seconds / step)), step);
    }

    // Declared before the world, so the asset folder is removed after the world is gone.
    TempAssets assets;
    std::unique_ptr<World> world;
    GamePlay* session = nullptr;
    Rigidbody* hand = nullptr;
};

TEST_F(CoinStage, ADefaultCoinGivesItsPointsOnceAndLeavesTheSceneInTheSameStep) {
    CoinPickup& coin = addCoin({0, 0});
    std::string error;
    coin.coinPickUpSFX = AudioClip::loadAsset(world->assets(), "Audio/test.sfx#coin", error);
    ASSERT_TRUE(coin.coinPickUpSFX) << error;
    // A Ref turns false once its object is removed, which a plain reference could not show.
    Ref<Object> o = &coin.object();
    world->frame(step);

    // Both boxes of the hand enter in the same step: one collection.
    hand->setPosition({0, 0});
    world->frame(step);
    EXPECT_EQ(session->score, 100);
    EXPECT_EQ(world->service<Audio>()->oneShotCount(), 1u);
    EXPECT_FALSE(o) << "removed at the end of the step that collected it";
    EXPECT_EQ(world->findAll<CoinPickup>().size(), 0u);
}

TEST_F(CoinStage, ACoinOfCountThreeCoolsDownRedBetweenCollections) {
    CoinPickup& coin = addCoin({0, 0});
    coin.count = 3;
    Ref<Object> o = &coin.object();
    world->frame(step);

    touch(coin);
    EXPECT_EQ(session->score, 100);
    EXPECT_FALSE(coin.object().get<Animator>()->enabled());
    EXPECT_EQ(coin.object().get<SpriteRenderer>()->color, (Color{1, 0, 0, 1}));

    runSeconds(1);
    touch(coin);
    EXPECT_EQ(session->score, 100) << "a touch during the cool-down gives nothing";

    // Frames since the first collection add up to about 2.06 s. Had the ignored touch restarted
    // the wait, only about 1 s of it would have passed and the coin would still be red.
    runSeconds(1); // two seconds after the first collection: the ignored touch did not extend the wait
    EXPECT_TRUE(coin.object().get<Animator>()->enabled());
    EXPECT_FALSE(coin.done);
    touch(coin);
    EXPECT_EQ(session->score, 200);
    ASSERT_TRUE(o);

    runSeconds(2.1);
    touch(coin);
    EXPECT_EQ(session->score, 300);
    EXPECT_FALSE(o);
}

TEST_F(CoinStage, ABlockBumpedAsASolidStaysAndGivesNothingAfterItsLastCollection) {
    for (int count : {1, 2}) {
        SCOPED_TRACE("count " + std::to_string(count));
        session->score = 0;
        CoinPickup& block = addCoin({0, 3}, true);
        block.count = count;
        Ref<Object> o = &block.object();
        for (int bump = 0; bump < 3; ++bump) {
            // Up from below at 5 units per second, into the block's underside.
            hand->setPosition({0, 1});
            // The hand's top starts at 1.5 and the block's underside is at 2.6, so the 1.1 units
            // take 0.22 s of the 0.4 s run.
            hand->setVelocity({0, 5});
            runSeconds(0.4);
            hand->setVelocity({0, 0});
            away();
            // Longer than the cool-down, so a later bump is refused because the count is used up
            // and not because the block is waiting. With count 2 the third bump leaves the score
            // at 200.
            runSeconds(2.1);
        }
        ASSERT_TRUE(o);
        EXPECT_TRUE(block.dontDestroy);
        EXPECT_EQ(block.currentCount, count);
        EXPECT_EQ(session->score, 100 * count);
        // Clears the place for the next count's block.
        world->remove(*o);
        world->frame(step);
    }
}

TEST_F(CoinStage, ATriggerTouchingASolidBlockDoesNotCollectIt) {
    // Like the player's feet box landing on the block.
    CoinPickup& block = addCoin({0, 3}, true);
    Ref<Object> o = &block.object();
    Object& feet = world->create("Feet");
    feet.setLayer("Player");
    feet.transform().setPosition({0, 3.3f});
    feet.add<Rigidbody>().setGravityScale(0);
    // The feet overlap the block and are on the player's layer, so the trigger flag is what must
    // keep them from collecting.
    feet.add<BoxCollider>().setTrigger(true);
    runSeconds(0.2);
    EXPECT_TRUE(o);
    EXPECT_EQ(block.currentCount, 0);
    EXPECT_EQ(session->score, 0);
}

TEST_F(CoinStage, ADoExitCoinAsksForTheExitOnlyAtItsLastCollection) {
    Object& exitObject = world->create("Exit");
    // Far from the hand, so that HasExit can come from the coin alone.
    exitObject.transform().setPosition({50, 50});
    exitObject.add<BoxCollider>().setTrigger(true);
    auto& exit = exitObject.add<LevelExit>();
    int exits = 0;
    exit.HasExit.subscribe([&] { ++exits; });
    CoinPickup& coin = addCoin({0, 0});
    coin.count = 2;
    coin.DoExit = true;
    world->frame(step);

    touch(coin);
    EXPECT_EQ(exits, 0);
    runSeconds(2.1);
    touch(coin);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(exit.done);
}

TEST_F(CoinStage, ACollectionReachingTheNextThousandsGivesALifeAndStars) {
    session->AddToScore(2900);
    // 2900 points alone have given no life. The coin's 100 bring the score to 3000, and the life
    // comes with them.
    ASSERT_EQ(session->playerLives, 5);
    CoinPickup& coin = addCoin({0, 0});
    world->frame(step);
    touch(coin);
    EXPECT_EQ(session->score, 3000);
    EXPECT_EQ(session->playerLives, 6);
    EXPECT_EQ(session->numberOfStar, 3);
}

} // namespace
