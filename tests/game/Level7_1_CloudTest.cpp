/*
 * Follows one drifting cloud through a real physics world. It crosses an ordinary trigger without
 * effect, then meets a zone on the VichelsDestroy layer and starts again at its own first x and
 * the restart object's height.
 */
#include "Scripts/Levels/Level7_1_Cloud.hpp"

#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "support/TestWorld.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr double step = 0.02;

TEST(Level7_1_Cloud, DriftsAndReentersAtTheRestartHeightOnlyWhenItMeetsAVehicleDestroyZone) {
    testing_support::TempAssets assets;
    assets.write("Physics.json", testing_support::gameLayers());
    World world(assets.root());
    world.addSystem<Physics>(world);

    const auto zone = [&](const char* layer, Vec2 at) {
        Object& z = world.create(layer);
        z.setLayer(layer);
        z.transform().setPosition(at);
        auto& box = z.add<BoxCollider>();
        box.setSize({1, 1});
        box.setTrigger(true);
    };
    // On the default path (5, -5) from (0, 10): first a plain trigger, then the destroy zone.
    zone("Default", {2, 8});
    zone("VichelsDestroy", {6, 4});
    Object& restart = world.create("Restart");
    // Its x of -30 is far from the cloud's first x of 0, so the check can tell which of the two
    // was used.
    restart.transform().setPosition({-30, 20});

    Object& c = world.create("Cloud");
    c.transform().setPosition({0, 10});
    auto& body = c.add<Rigidbody>();
    body.setBodyType(BodyType::kinematic);
    auto& area = c.add<BoxCollider>();
    area.setSize({1, 1});
    area.setTrigger(true);
    auto& cloud = c.add<Level7_1_Cloud>();
    cloud.RestartPos = &restart;

    // At 5 units a second, 0.8 seconds bring the cloud from (0, 10) to (4, 6).
    testing_support::runFrames(world, 40, step); // 0.8 s: past the plain trigger
    EXPECT_NEAR(c.transform().position().x, 4, 0.15);
    EXPECT_NEAR(c.transform().position().y, 6, 0.15);

    // The boxes meet at about (5, 5), after 1 second. The remaining 0.1 seconds carry the cloud
    // from (0, 20) to about (0.5, 19.5), which the limits below allow for.
    testing_support::runFrames(world, 15, step); // reaches the destroy zone
    const Vec3 back = c.transform().position();
    EXPECT_LT(back.x, 1.5f) << "comes back at its first x, not the restart object's";
    EXPECT_GT(back.y, 18.5f);
    EXPECT_FLOAT_EQ(body.velocity().x, 5);
    EXPECT_FLOAT_EQ(body.velocity().y, -5);
}

} // namespace
