/*
 * Checks that an object with ScenePresist survives reloads of its own scene, gives way when
 * another scene loads, and never stays beside a second one. Scenes are small JSON files written to
 * a temporary asset folder, and the tests run frames because scene changes and removals take
 * effect over the following frames.
 */
#include "Scripts/ScenePresist.hpp"

#include "engine/core/World.hpp"
#include "support/TestWorld.hpp"

#include <gtest/gtest.h>

using testing_support::runFrames;
using testing_support::TempAssets;

namespace {

class ScenePresistTest : public ::testing::Test {
protected:
    // The order of the names gives the scene indexes: Main Menu is 0 and Level 1_1 is 1, the
    // values startingSceneIndex is compared with.
    TempAssets assets{{"Main Menu", "Level 1_1"}};
    std::unique_ptr<engine::World> world;

    void SetUp() override {
        assets.write("Scenes/Level 1_1.json",
                     R"({"objects": [{"name": "Kept", "components": [{"type": "ScenePresist"}],
            "children": [{"name": "Inside"}]}]})");
        world = std::make_unique<engine::World>(assets.root());
    }
    std::vector<ScenePresist*> kept() { return world->findAll<ScenePresist>(); }
};

} // namespace

TEST_F(ScenePresistTest, ReloadsKeepTheFirstObjectWithItsState) {
    ASSERT_TRUE(world->loadSceneNow("Level 1_1"));
    ScenePresist* first = kept().at(0);
    // The scene file says Kept, so a new name that lasts proves that the old object stayed and was
    // not built again.
    first->object().setName("Kept with state");
    for (int reload = 0; reload < 3; ++reload) {
        world->loadScene(world->sceneIndex());
        runFrames(*world, 2);
        ASSERT_EQ(kept().size(), 1u) << "reload " << reload;
        EXPECT_EQ(kept()[0], first);
    }
    EXPECT_EQ(first->object().name(), "Kept with state");
    EXPECT_NE(first->object().transform().find("Inside"), nullptr);
}

TEST_F(ScenePresistTest, AnotherSceneDropsItAndComingBackMakesAFreshOne) {
    ASSERT_TRUE(world->loadSceneNow("Level 1_1"));
    // A Ref turns false once its object is gone, where a plain pointer would dangle.
    engine::Ref<ScenePresist> first = kept().at(0);
    world->loadScene("Main Menu");
    runFrames(*world, 1);
    EXPECT_TRUE(first) << "still there until the other scene's first frame ends";
    runFrames(*world, 1);
    EXPECT_FALSE(first);
    EXPECT_TRUE(kept().empty());

    world->loadScene("Level 1_1");
    runFrames(*world, 2);
    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(kept()[0]->startingSceneIndex, 1);
}

TEST_F(ScenePresistTest, ASecondOneInTheSameSceneRemovesItself) {
    // Replaces the file from SetUp. This works because the scene is read only when it is loaded.
    assets.write("Scenes/Level 1_1.json",
                 R"({"objects": [{"name": "A", "components": [{"type": "ScenePresist"}]},
        {"name": "B", "components": [{"type": "ScenePresist"}]}]})");
    ASSERT_TRUE(world->loadSceneNow("Level 1_1"));
    runFrames(*world, 1);
    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(kept()[0]->object().name(), "A");
}

TEST_F(ScenePresistTest, AnotherSceneWithItsOwnCopyKeepsThatCopy) {
    assets.write("Scenes/Main Menu.json",
                 R"({"objects": [{"name": "Menu's own", "components": [{"type": "ScenePresist"}]}]})");
    ASSERT_TRUE(world->loadSceneNow("Level 1_1"));
    engine::Ref<ScenePresist> first = kept().at(0);
    world->loadScene("Main Menu");
    // For a while both objects exist, one from scene 1 and one from scene 0. The newcomer must not
    // take itself for the surplus copy, or the menu would end up with none.
    runFrames(*world, 3);
    EXPECT_FALSE(first);
    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(kept()[0]->object().name(), "Menu's own");
    EXPECT_EQ(kept()[0]->startingSceneIndex, 0);
    EXPECT_TRUE(kept()[0]->object().survivesSceneLoads());
}
