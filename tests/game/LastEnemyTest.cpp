#include "Scripts/Enemy.hpp"
#include "Scripts/Levels/LastEnemy_4_4.hpp"
#include "StoryTestWorld.hpp"

#include <gtest/gtest.h>

using namespace engine;
using story_test::StoryWorld;

namespace {

// A wave at x 0 with a 4 x 4 trigger area: an enemy as a child, one as a grandchild, one child
// enemy the stage keeps switched off, and an enemy elsewhere in the scene.
struct Wave : ::testing::Test {
    Wave() {
        Object& o = stage.world->create("LastEnemy");
        o.add<BoxCollider>().setSize({4, 4});
        o.get<BoxCollider>()->setTrigger(true);
        wave = &o.add<LastEnemy_4_4>();
        child = &enemy("Child", &o);
        grandchild = &enemy("Grandchild", &stage.world->create("Group", &o));
        off = &enemy("Off", &o);
        off->setActive(false);
        outside = &enemy("Outside", nullptr);
    }
    Object& enemy(const std::string& name, Object* parent) {
        Object& o = stage.world->create(name, parent);
        o.transform().setPosition({0, 10});
        o.add<Rigidbody>().setGravityScale(0);
        o.add<Enemy>();
        return o;
    }

    StoryWorld stage;
    LastEnemy_4_4* wave = nullptr;
    Object* child = nullptr;
    Object* grandchild = nullptr;
    Object* off = nullptr;
    Object* outside = nullptr;
};

TEST_F(Wave, TakesTheEnemiesBelowItOutOfPlayUntilSomethingEntersItsArea) {
    stage.frames(1);
    EXPECT_EQ(wave->enemies.size(), 2u);
    EXPECT_FALSE(child->activeSelf());
    EXPECT_FALSE(grandchild->activeSelf());
    EXPECT_TRUE(outside->activeSelf()) << "only the wave's own enemies are held back";

    stage.mover("Boy", {0, 0});
    stage.frames(2);
    EXPECT_TRUE(child->activeSelf());
    EXPECT_TRUE(grandchild->activeSelf());
    EXPECT_FALSE(off->activeSelf()) << "an enemy switched off by the stage stays off";
}

// Stage scripts switch the wave's object off on their first frame and on again later; the wave's own
// first frame then comes with the activation. A released enemy that was removed meanwhile is skipped.
TEST_F(Wave, SwitchedOffBeforeItsFirstFrameItHoldsItsEnemiesBackWhenSwitchedOn) {
    wave->object().setActive(false);
    stage.frames(2);
    EXPECT_TRUE(wave->enemies.empty());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());

    wave->object().setActive(true);
    stage.frames(1);
    EXPECT_FALSE(child->activeSelf());
    EXPECT_FALSE(grandchild->activeSelf());

    stage.world->remove(*grandchild);
    stage.frames(1);
    wave->ActivateEniemes();
    EXPECT_TRUE(child->activeInHierarchy());
}

} // namespace
