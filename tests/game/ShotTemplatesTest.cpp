/*
 * Loads the game's own templates into a small physics world and checks what a stage shot hits: it
 * must pass out of its shooter unharmed and kill the other side at a distance. The fixture builds
 * the ground and the boy, a test adds a standing enemy and lets the bodies settle, then fires and
 * runs the world for a timed stretch.
 */
#include "Scripts/Enemy.hpp"
#include "Scripts/Levels/Missle.hpp"
#include "Scripts/Player.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "support/TestWorld.hpp"

#include <gtest/gtest.h>
#include <string>

using namespace engine;

namespace {

constexpr double step = 0.02;

// The game's own templates on the game's layers: the boy, standing enemies, and the shots the
// volcano stages fire. Each shot starts inside its shooter, as the stage scripts make them.
class ShotTemplates : public ::testing::Test {
protected:
    ShotTemplates() : world(std::string(EW_TEST_DIR) + "/../Assets") {
        world.addSystem<Physics>(world);
        world.setService(&input);
        Object& ground = world.create("Ground");
        ground.setLayer("Ground");
        // Ten high and centred at y -5, the ground has its top at y 0, so characters made at y 1
        // start just above it.
        ground.transform().setPosition({0, -5});
        ground.add<BoxCollider>().setSize({100, 10});
        boy = make("Player", {0, 1})->get<Player>();
    }

    Object* make(const std::string& name, Vec2 at) {
        // A template that does not load is recorded as a test failure with its error text, and the
        // result is null.
        std::string error;
        auto tpl = Template::loadAsset(world.assets(), name, error);
        EXPECT_TRUE(tpl) << error;
        return tpl ? world.scenes().instantiate(*tpl, {at.x, at.y, 0}) : nullptr;
    }
    Enemy* standingEnemy(Vec2 at) {
        auto* enemy = make("Enemy", at)->get<Enemy>();
        // Without walking, the enemy keeps the distance that the flight times in the tests are
        // worked out from.
        enemy->moveSpeed = 0;
        return enemy;
    }
    // The Ref turns false once the shot is destroyed, so a test can ask whether it still exists.
    Ref<Object> fire(const std::string& shot, Vec2 from, Vec2 velocity) {
        Object* o = make(shot, from);
        o->get<Rigidbody>()->setVelocity(velocity);
        return o;
    }
    // Adding 0.5 rounds to the nearest frame: 0.3 s gives 15 frames even if the division lands
    // just below 15.
    void seconds(double s) { testing_support::runFrames(world, static_cast<int>(s / step + 0.5), step); }

    Input input;
    World world;
    Player* boy = nullptr;
};

TEST_F(ShotTemplates, TheBoysShotLeavesHimAndKillsAnEnemyEightUnitsAway) {
    Enemy* enemy = standingEnemy({8, 1});
    seconds(0.5);
    ASSERT_FALSE(enemy->IsKilled());
    fire("volcano71_PlayerShot", boy->transform().position().xy(), {15, 0});
    // At 15 units a second the 8 units take a little over half a second, so one second is ample.
    seconds(1);
    EXPECT_TRUE(enemy->IsKilled());
    EXPECT_TRUE(boy->IsAlive());
}

TEST_F(ShotTemplates, AnEnemysShotLeavesItsShooterAndKillsTheBoyTwelveUnitsAway) {
    Enemy* shooter = standingEnemy({-12, 1});
    seconds(0.5);
    Ref<Object> shot = fire("volcano71_EnemyShot", shooter->transform().position().xy(), {20, 0});
    // At 20 units a second the shot has covered 10 of the 12 units here: clear of its shooter, not
    // yet at the boy. The further 0.3 s bring it to 16, past him.
    seconds(0.5);
    EXPECT_TRUE(shot) << "gone after leaving the enemy that fired it";
    EXPECT_TRUE(boy->IsAlive());
    seconds(0.3);
    EXPECT_FALSE(boy->IsAlive());
    EXPECT_FALSE(shooter->IsKilled());
}

} // namespace
