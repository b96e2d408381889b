// The numbers a stage designer builds on, measured on the game's own templates at the real physics
// step: how fast the boy runs, how high and how far he jumps at a full run, how fast the walkers go,
// and how much of a stage one screen shows. A tuning change fails here, by name, before it breaks a
// stage; Assets/Scenes/README.md quotes the same table.

#include "Scripts/Enemy.hpp"
#include "Scripts/Player.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/Camera.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "support/TestWorld.hpp"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

using namespace engine;

namespace {

constexpr double step = 0.02;
const std::string gameAssets = std::string(EW_TEST_DIR) + "/../Assets";

// The boy from his template on a long flat floor whose top is at y 0.
// The lens size of the first stage's camera, the view every stage starts from.
float firstStageLens() {
    std::ifstream in(gameAssets + "/Scenes/Level 1_1.json");
    const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
    for (const auto& object : scene["objects"])
        if (object.value("name", "") == "Main Camera")
            for (const auto& component : object["components"])
                if (component.value("type", "") == "Camera")
                    return component.value("lensSize", 0.0f);
    return 0;
}

class DesignNumbers : public ::testing::Test {
protected:
    DesignNumbers() : world(gameAssets) {
        world.addSystem<Physics>(world);
        world.setService(&input);
        Object& ground = world.create("Ground");
        ground.setLayer("Ground");
        ground.transform().setPosition({200, -5});
        ground.add<BoxCollider>().setSize({500, 10});
        boy = make("Player", {0, 1});
    }
    Object* make(const std::string& name, Vec2 at) {
        std::string error;
        auto tpl = Template::loadAsset(world.assets(), name, error);
        EXPECT_TRUE(tpl) << error;
        return tpl ? world.scenes().instantiate(*tpl, {at.x, at.y, 0}) : nullptr;
    }
    void frame(bool right, bool jump) {
        input.beginFrame();
        input.injectKey(Key::right, right);
        input.injectKey(Key::space, jump);
        world.frame(step);
    }
    Vec3 at() const { return boy->transform().position(); }
    float feet() const { return at().y - feetHeight; }

    Input input;
    World world;
    Object* boy = nullptr;
    // From the boy's position to the soles of his feet, once he stands on the floor.
    float feetHeight = 0;
};

TEST_F(DesignNumbers, TheBoyRunsJumpsAndTheWalkersWalkAsTheStagesAreBuiltFor) {
    for (int i = 0; i < 50; ++i)
        frame(false, false);
    feetHeight = at().y;
    for (int i = 0; i < 50; ++i)
        frame(true, false);
    const float runSpeed = boy->get<Rigidbody>()->velocity().x;

    // A jump at a full run with the key held 0.1 s, as the stages' runs press it, to the landing.
    const float takeOff = at().x;
    float top = 0;
    int frames = 0;
    do {
        frame(true, frames < 5);
        top = std::max(top, feet());
        ++frames;
    } while ((frames < 10 || feet() > 0.05f) && frames < 500);
    const float length = at().x - takeOff;

    auto walkerSpeed = [&](const std::string& name) { return make(name, {0, 50})->get<Enemy>()->moveSpeed; };
    const float lens = firstStageLens();
    struct Number {
        const char* what;
        double value, expected, tolerance;
    };
    const Number numbers[] = {
        {"run speed, units a second", runSpeed, 8, 0.01},
        {"jump height at a full run, units", top, 2.74, 0.03},
        {"jump length at a full run, units", length, 5.76, 0.05},
        {"walker (Enemy) speed", walkerSpeed("Enemy"), 2, 0.01},
        {"brute (EnemyBrute) speed", walkerSpeed("EnemyBrute"), 1.5, 0.01},
        {"snow walker (EnemySnow) speed", walkerSpeed("EnemySnow"), 2, 0.01},
        {"bird (EnemyBird) speed", walkerSpeed("EnemyBird"), 2.5, 0.01},
        {"stage view width at 16:9, units", 2 * lens * 16 / 9, 21.33, 0.01},
        {"stage view height, units", 2 * lens, 12, 0.01},
    };
    for (const Number& n : numbers)
        EXPECT_NEAR(n.value, n.expected, n.tolerance) << n.what;
}

} // namespace
