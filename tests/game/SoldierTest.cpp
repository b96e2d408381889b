/*
 * Checks what happens when a soldier reaches the house: the next soldier is made from its
 * template, the grandfather's picture is switched on and the soldier leaves the scene. The fixture
 * writes the next soldier's template to temporary assets and builds a grandfather with a hidden
 * picture. Tests call ReachHouse directly instead of playing the walk, then run a frame for the
 * removal.
 */
#include "Scripts/Soldier.hpp"

#include "Scripts/Grandfather.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "support/TestWorld.hpp"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::TempAssets;

namespace {

// The soldiers' march as stage 1_2 has it: soldier templates placed where their walk begins, and the
// grandfather hidden (his picture off) until the first soldier reaches the house.
class SoldierStage : public ::testing::Test {
protected:
    SoldierStage() {
        assets.write(
            "Prefabs/SecondSoldier.json",
            R"({"name": "SecondSoldier", "position": [12, 1.5], "components": [{"type": "Soldier"}]})");
        world = std::make_unique<World>(assets.root());
        Object& g = world->create("Grandfather");
        g.add<Grandfather>();
        // The picture is a child of the grandfather, so the soldier has to reach a renderer below
        // the Grandfather object, not one on it.
        Object& picture = world->create("Picture", &g);
        grandfatherPicture = &picture.add<SpriteRenderer>();
        grandfatherPicture->setEnabled(false);
    }
    std::shared_ptr<const Template> second() {
        std::string error;
        auto t = Template::loadAsset(world->assets(), "SecondSoldier", error);
        EXPECT_TRUE(t) << error;
        return t;
    }

    TempAssets assets;
    std::unique_ptr<World> world;
    SpriteRenderer* grandfatherPicture = nullptr;
};

TEST_F(SoldierStage, ReachingTheHouseSendsTheNextSoldierShowsTheGrandfatherAndLeaves) {
    Object& first = world->create("Soldier");
    auto& soldier = first.add<Soldier>();
    soldier.nextSoldier = second();
    // Turns false when the soldier is destroyed, where a plain pointer could not be asked.
    Ref<Object> gone = &first;

    soldier.ReachHouse();
    Object* next = world->findByName("SecondSoldier(Clone)");
    ASSERT_NE(next, nullptr);
    // The place comes from the template's own position, [12, 1.5], and not from the soldier who
    // reached the house at the origin.
    EXPECT_EQ(next->transform().position(), (Vec3{12, 1.5f, 0}));
    EXPECT_NE(next->get<Soldier>(), nullptr);
    EXPECT_TRUE(grandfatherPicture->enabled());
    // The next soldier and the picture are checked straight after the call; the removal is checked
    // only after a frame.
    world->frame(0.02);
    EXPECT_FALSE(gone);

    // The last soldier has no next one: reaching the house only takes him away.
    Ref<Object> last = next;
    next->get<Soldier>()->ReachHouse();
    world->frame(0.02);
    EXPECT_FALSE(last);
}

TEST_F(SoldierStage, ABrokenNextSoldierIsLeftOutAndTheMarchStillEnds) {
    auto broken = std::make_shared<Template>();
    broken->path = "Broken";
    // The position is text where numbers belong, so no object can be built from this template and
    // the result is null.
    broken->data = {{"name", "Broken"}, {"position", "left of the house"}};
    EXPECT_EQ(Soldier::CreateAtTemplatePosition(*world, *broken), nullptr);

    Object& first = world->create("Soldier");
    auto& soldier = first.add<Soldier>();
    soldier.nextSoldier = broken;
    Ref<Object> gone = &first;
    soldier.ReachHouse();
    EXPECT_EQ(world->findByName("Broken(Clone)"), nullptr);
    // A failed next soldier must not cut the rest short: the picture still comes on and the first
    // soldier still leaves.
    EXPECT_TRUE(grandfatherPicture->enabled());
    world->frame(0.02);
    EXPECT_FALSE(gone);
}

} // namespace
