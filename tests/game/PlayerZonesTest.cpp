/*
 * Checks the small scripts that react to a touch or to the passing of time. The touch tests put a
 * trigger area on a stage, bring the player or a floating body into it, run a few frames, and read
 * what changed on the visitor, the area and its marker. The timed tests need no player: they add
 * one script to an empty object, run a known number of frames and compare its position.
 */
#include "PlayerTestWorld.hpp"
#include "Scripts/JumpHere.hpp"
#include "Scripts/Levels/Scroll.hpp"
#include "Scripts/PlayerChange.hpp"
#include "Scripts/QrshStone.hpp"
#include "Scripts/WaterMove.hpp"

#include <gtest/gtest.h>

using namespace engine;
using namespace player_test;

namespace {

// A weightless box body on a layer, overlapping what it is placed on.
Rigidbody& floater(StageWorld& stage, const std::string& name, const char* layer, Vec2 at) {
    // The areas made by StageWorld::box have no body, so the visitor brings the Rigidbody of the
    // pair.
    Object& o = stage.world->create(name);
    o.setLayer(layer);
    o.transform().setPosition(at);
    auto& body = o.add<Rigidbody>();
    // Without gravity it stays where it was placed, so stages without ground can use it too.
    body.setGravityScale(0);
    o.add<BoxCollider>();
    return body;
}

// ---- Robot form pickup --------------------------------------------------------------------------------

struct RobotPickup : ::testing::Test {
    RobotPickup() {
        // The file has to be written before loadAsset reads it below. It declares the Robot flag,
        // which both the suit and the changed player show.
        stage.assets.write("Animations/Robot.json", R"({"parameters": {"Robot": false, "IsRunning": false},
            "default": "walk", "states": {"walk": {"frames": ["Art/test.art#dot"]}}, "transitions": []})");
        stage.ground();
        // The area covers x from 9 to 11, clear of a player who starts at 0.
        auto& area = stage.box("RobotSuit", "Default", {10, 1}, {2, 2}, true);
        zone = &area.object().add<PlayerChange>();
        zone->robot = true;
        zone->scaleX = -2;
        std::string error;
        // The test keeps this pointer to tell later whether an animator uses this very set.
        robotSet = AnimationSet::loadAsset(stage.world->assets(), "Animations/Robot", error);
        suit = &area.object().add<Animator>();
        suit->setAnimationSet(robotSet);
    }
    StageWorld stage;
    PlayerChange* zone = nullptr;
    Animator* suit = nullptr;
    std::shared_ptr<const AnimationSet> robotSet;
};

TEST_F(RobotPickup, TheSuitShowsItsFlagAndIgnoresOthers) {
    Player& p = stage.player({0, 0});
    // The snail sits in the middle of the area while the player stands ten units away, so any
    // change could only be the snail's doing.
    floater(stage, "Snail", "Enemy", {10, 1});
    stage.frames(3);
    EXPECT_TRUE(suit->getBool("Robot"));
    EXPECT_TRUE(stage.world->find<PlayerChange>());
    EXPECT_NE(p.object().get<Animator>()->animationSet(), robotSet);
}

TEST_F(RobotPickup, ThePlayerTakesTheSuitAndItGoes) {
    Player& p = stage.player({0, 0});
    stage.frames(2);
    // Set after the first frames, so the 0 expected below must come from the pickup and not from
    // the player's start.
    p.currentDieCount = 2;
    p.transform().setPosition({10, 1});
    stage.frames(2);
    auto& animator = *p.object().get<Animator>();
    EXPECT_EQ(animator.animationSet(), robotSet);
    EXPECT_TRUE(animator.getBool("Robot"));
    EXPECT_EQ(p.currentDieCount, 0);
    // The child picture takes its x scale from the zone's scaleX and the other two from the
    // player.
    const Vec3 scale = p.transform().localScale();
    EXPECT_EQ(p.object().getInChildren<SpriteRenderer>()->transform().localScale(),
              (Vec3{-2, scale.y, scale.z}));
    EXPECT_FALSE(stage.world->find<PlayerChange>());
}

// ---- Qrsh's stone ---------------------------------------------------------------------------------------

struct Stone : ::testing::Test {
    Stone() {
        auto& area = stage.box("Stone", "Default", {0, 0}, {4, 4}, true);
        area.object().add<QrshStone>();
        // The marker is a child of the stone's area, and its active flag shows whether the stone
        // has reacted.
        marker = &stage.world->create("Marker", &area.object()).add<JumpHere>();
    }
    StageWorld stage;
    JumpHere* marker = nullptr;
};

TEST_F(Stone, AnythingWithoutAnimationsChangesNothing) {
    // The rock has a body and a collider but no Animator, so it touches the stone without setting
    // it off.
    floater(stage, "Rock", "Default", {0, 0});
    stage.frames(3);
    EXPECT_TRUE(marker->object().activeSelf());
}

TEST_F(Stone, QrshIdlesInsideAndTheMarkerGoes) {
    Rigidbody& qrsh = floater(stage, "Qrsh", "Enemy", {0, 0});
    auto& animator = qrsh.object().add<Animator>();
    animator.setAnimationSet(stage.animations());
    stage.frames(3);
    EXPECT_TRUE(animator.getBool("IdleQrsh"));
    EXPECT_FALSE(marker->object().activeSelf());

    // The area reaches 2 units from the centre, so x 20 is far outside, and leaving clears the
    // idle flag.
    qrsh.object().transform().setPosition({20, 0});
    stage.frames(3);
    EXPECT_FALSE(animator.getBool("IdleQrsh"));
}

// ---- Bobbing marker, rising water, scrolling strip -------------------------------------------------------

TEST(JumpMarker, StepsAQuarterUpAndDownEveryFifthOfASecond) {
    StageWorld stage;
    Object& o = stage.world->create("Marker");
    o.add<JumpHere>();
    std::vector<float> heights;
    std::vector<double> times;
    // 45 frames make 0.9 seconds. At one change every 0.2 seconds that leaves room for the four
    // changes checked below.
    for (int i = 0; i < 45; ++i) {
        stage.frames(1);
        const float y = o.transform().position().y;
        // Records a height only when it differs from the last one noted. While the list is empty
        // it compares with the starting height 0.
        if (heights.empty() ? y != 0 : y != heights.back()) {
            heights.push_back(y);
            times.push_back(stage.world->time().time);
        }
    }
    ASSERT_GE(heights.size(), 4u);
    EXPECT_FLOAT_EQ(heights[0], 0.25f);
    EXPECT_FLOAT_EQ(heights[1], 0);
    EXPECT_FLOAT_EQ(heights[2], 0.25f);
    EXPECT_FLOAT_EQ(heights[3], 0);
    // A change shows only at the end of a 0.02 second frame, so the gaps may be off by about one
    // frame.
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR(times[i] - times[i - 1], 0.2, 0.03);
}

TEST(RisingWater, RisesThenSinksInHalfCyclesCountedInFrames) {
    StageWorld stage;
    Object& water = stage.world->create("Water");
    water.add<WaterMove>();
    // 750 frames of 1/60 second are 12.5 seconds, so a rise of 2.5 means 0.2 units a second. The
    // second 750 frames bring the water back to 0.
    testing_support::runFrames(*stage.world, 750, 1.0 / 60);
    EXPECT_NEAR(water.transform().position().y, 2.5, 0.01);
    testing_support::runFrames(*stage.world, 750, 1.0 / 60);
    EXPECT_NEAR(water.transform().position().y, 0, 0.01);
}

TEST(ScrollingStrip, MovesOneUnitASecondBackAlongItsOwnAxis) {
    struct Case {
        float degrees;
        Vec2 moved;
    };
    // At 0 degrees back means left. At 90 degrees the strip's own axis points up, so back means
    // down.
    for (Case c : {Case{0, {-1, 0}}, Case{90, {0, -1}}}) {
        StageWorld stage;
        Object& strip = stage.world->create("Clouds");
        strip.transform().setRotation(c.degrees);
        strip.add<Scroll>();
        // 50 frames of 0.02 seconds make the one second in which the strip moves one unit.
        stage.frames(50);
        EXPECT_NEAR(strip.transform().position().x, c.moved.x, 1e-4) << c.degrees;
        EXPECT_NEAR(strip.transform().position().y, c.moved.y, 1e-4) << c.degrees;
    }
}

} // namespace
