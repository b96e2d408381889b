/*
 * Checks how Namiq turns toward the player and what that does to his jump marker. With
 * isBicycleLevel2_2 set, the player's side decides the sign of Namiq's x scale, and the marker
 * follows with its y scale, animator and sprite. The tests move the player, run frames and compare
 * the scales. Without the flag, nothing may change.
 */
#include "Scripts/Levels/Namiq.hpp"

#include "Scripts/JumpHere.hpp"
#include "StoryTestWorld.hpp"

#include <gtest/gtest.h>

using namespace engine;
using story_test::StoryWorld;

namespace {

// Namiq at x 0 with x scale 2, his jump marker child (y scale 1.5, an animator and a hidden white
// sprite), and a stand-in player to his left.
struct NamiqFacing : ::testing::Test {
    // The scales are deliberately not all 1, so a turn that reset a size instead of flipping its
    // sign would be noticed.
    NamiqFacing() {
        Object& o = stage.world->create("Namiq");
        o.transform().setLocalScale({2, 3, 1});
        namiq = &o.add<Namiq>();
        marker = &stage.world->create("JumpHere", &o);
        marker->transform().setLocalScale({1, 1.5f, 1});
        marker->add<JumpHere>();
        markerAnimator = &stage.animate(*marker);
        markerSprite = &marker->add<SpriteRenderer>();
        markerSprite->setEnabled(false);
        boy = &stage.standIn({-5, 0});
    }
    Vec3 namiqScale() const { return namiq->transform().localScale(); }
    Vec3 markerScale() const { return marker->transform().localScale(); }

    // Owns the world in which the objects below live; the plain pointers after it only refer to
    // them.
    StoryWorld stage;
    Namiq* namiq = nullptr;
    Object* marker = nullptr;
    Animator* markerAnimator = nullptr;
    SpriteRenderer* markerSprite = nullptr;
    Player* boy = nullptr;
};

TEST_F(NamiqFacing, TurnsTowardThePlayerAndTheMarkerShowsWhichWay) {
    namiq->isBicycleLevel2_2 = true;
    stage.frames(2);
    EXPECT_EQ(namiqScale(), (Vec3{2, 3, 1}));
    EXPECT_EQ(markerScale(), (Vec3{1, 1.5f, 1}));
    EXPECT_TRUE(markerAnimator->enabled());

    boy->transform().setPosition({5, 0, 0});
    // With the player on the right, x goes from 2 to -2 and the marker's y from 1.5 to -1.5, while
    // the other axes keep their values. The animator stops and the hidden sprite is shown in red.
    stage.frames(1);
    EXPECT_EQ(namiqScale(), (Vec3{-2, 3, 1}));
    EXPECT_EQ(markerScale(), (Vec3{1, -1.5f, 1}));
    EXPECT_FALSE(markerAnimator->enabled());
    EXPECT_TRUE(markerSprite->enabled());
    EXPECT_EQ(markerSprite->color, (Color{1, 0, 0, 1}));

    // Back on the left: upright and animated again; the red tint stays.
    boy->transform().setPosition({-5, 0, 0});
    stage.frames(1);
    EXPECT_EQ(namiqScale(), (Vec3{2, 3, 1}));
    EXPECT_EQ(markerScale(), (Vec3{1, 1.5f, 1}));
    EXPECT_TRUE(markerAnimator->enabled());
    EXPECT_EQ(markerSprite->color, (Color{1, 0, 0, 1}));
}

TEST_F(NamiqFacing, WithoutTheFlagHeNeverTurnsAndLeavesTheMarkerAlone) {
    // The player stands on the side that would cause a turn, so only the missing flag can keep the
    // scales as they were.
    boy->transform().setPosition({5, 0, 0});
    stage.frames(3);
    EXPECT_EQ(namiqScale(), (Vec3{2, 3, 1}));
    EXPECT_EQ(markerScale(), (Vec3{1, 1.5f, 1}));
    EXPECT_TRUE(markerAnimator->enabled());
    EXPECT_FALSE(markerSprite->enabled());
    EXPECT_EQ(markerSprite->color, (Color{1, 1, 1, 1}));
}

TEST(NamiqAlone, WithoutAPlayerOrAMarkerNothingBreaks) {
    StoryWorld stage;
    Object& o = stage.world->create("Namiq");
    auto& namiq = o.add<Namiq>();
    namiq.isBicycleLevel2_2 = true;
    // The flag is on but there is no player to face, so the scale has to stay at 1.
    stage.frames(2);
    EXPECT_EQ(o.transform().localScale(), (Vec3{1, 1, 1}));

    stage.standIn({5, 0});
    // The player is handed over by hand, having joined after the first frames. Namiq must now turn
    // although he has no marker child to update.
    namiq.player = stage.world->find<Player>();
    stage.frames(1);
    EXPECT_EQ(o.transform().localScale(), (Vec3{-1, 1, 1}));
}

} // namespace
