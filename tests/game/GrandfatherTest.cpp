/*
 * Checks what a stomped soldier house sets off: KillSoldierHouse() removes the enemies of that
 * name and starts the grandfather's firing animation and sound, and the end of that animation
 * switches off his collider. Three tests build him by hand in a StoryWorld; the last loads the
 * real template and lets its animation run to the end by itself.
 */
#include "Scripts/Grandfather.hpp"

#include "Scripts/Enemy.hpp"
#include "StoryTestWorld.hpp"
#include "engine/anim/Animation.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/scene/SceneLibrary.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using story_test::StoryWorld;

namespace {

// Enemies named in a stage (their scripts off: only their names matter here) and a music player.
struct SoldierHouse : ::testing::Test {
    // Music plays from the start, so a test can tell that nothing replaced it when no shot is due.
    SoldierHouse() { stage.music(); }

    Object& enemy(const std::string& name) {
        Object& o = stage.world->create(name);
        o.add<Enemy>().setEnabled(false);
        return o;
    }
    // animator and box stay null until this runs, so a test must call it before reading them.
    // Grandfather is added last, when the animator and the collider are already on the object.
    Grandfather& grandfather() {
        Object& o = stage.world->create("Grandfather");
        animator = &stage.animate(o);
        box = &o.add<BoxCollider>();
        return o.add<Grandfather>();
    }
    std::vector<std::string> enemiesLeft() const {
        std::vector<std::string> names;
        for (Enemy* e : stage.world->findAll<Enemy>())
            names.push_back(e->object().name());
        return names;
    }

    StoryWorld stage;
    Animator* animator = nullptr;
    BoxCollider* box = nullptr;
};

TEST_F(SoldierHouse, StompingAHouseRemovesEveryHouseAndTheGrandfatherFires) {
    grandfather();
    // The houses differ in case, suffix and surrounding words, so the match has to ignore case and
    // accept the name anywhere within.
    Object& stomped = enemy("SoldierHouse");
    enemy("soldierhouse (1)");
    enemy("Old SOLDIERHOUSE roof");
    enemy("Snail");
    stage.frames(2);

    EXPECT_TRUE(Grandfather::KillSoldierHouse(stomped));
    EXPECT_TRUE(animator->getBool("Fire"));
    EXPECT_EQ(stage.playing(), "GrandFatherFire");
    stage.frames(1);
    EXPECT_EQ(enemiesLeft(), std::vector<std::string>{"Snail"});
}

TEST_F(SoldierHouse, OtherEnemiesOrNoGrandfatherChangeNothing) {
    Object& house = enemy("SoldierHouse");
    Object& snail = enemy("Snail");
    stage.frames(2);
    EXPECT_FALSE(Grandfather::KillSoldierHouse(house)) << "no grandfather in the scene";

    grandfather();
    stage.frames(1);
    EXPECT_FALSE(Grandfather::KillSoldierHouse(snail));
    stage.frames(1);
    EXPECT_EQ(enemiesLeft(), (std::vector<std::string>{"SoldierHouse", "Snail"}));
    EXPECT_FALSE(animator->getBool("Fire"));
    EXPECT_EQ(stage.playing(), "MainAudio");
}

TEST_F(SoldierHouse, TheAnimationsEventsFireAndFinishByName) {
    Grandfather& g = grandfather();
    stage.frames(1);
    // Sent by name, as the animation's events are, so the strings must match the registered method
    // names.
    EXPECT_TRUE(Registry::send(g.object(), "Fire"));
    EXPECT_TRUE(animator->getBool("Fire"));
    EXPECT_FALSE(g.Finished);

    EXPECT_TRUE(Registry::send(g.object(), "Finish"));
    EXPECT_TRUE(g.Finished);
    EXPECT_FALSE(box->enabled());
}

TEST(GrandfatherTemplate, HisFiringAnimationEndsHisSceneAndFreesTheWay) {
    World world(std::string(EW_TEST_DIR) + "/../Assets");
    world.addSystem<Physics>(world);
    world.addSystem<Animation>(world);
    std::string error;
    auto tpl = Template::loadAsset(world.assets(), "Grandfather", error);
    ASSERT_TRUE(tpl) << error;
    Object* o = world.scenes().instantiate(*tpl, {0, 0, 0});
    ASSERT_TRUE(o);
    auto* g = o->get<Grandfather>();
    ASSERT_TRUE(g);
    testing_support::runFrames(world, 5, 0.02);
    EXPECT_TRUE(o->get<BoxCollider>()->enabled());

    g->Fire();
    // 50 frames of 0.02 s make one second; the 100 after them bring the total to three, by when
    // the animation must have finished the scene on its own.
    testing_support::runFrames(world, 50, 0.02);
    EXPECT_FALSE(g->Finished) << "still firing after a second";
    testing_support::runFrames(world, 100, 0.02);
    EXPECT_TRUE(g->Finished);
    EXPECT_FALSE(o->get<BoxCollider>()->enabled());
    EXPECT_EQ(o->get<Animator>()->currentState(), "idle");
}

} // namespace
