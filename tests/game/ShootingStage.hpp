#pragma once

// A small stage for the shooting stages' tests: the game's layers, a level session, a level exit, a
// stand-in boy (a body on "Player" whose script only answers IsAlive and currentDieCount) and
// still enemies whose scripts only answer IsKilled. Shots are plain trigger boxes without gravity
// (template "Shot"), counted by name. One physics step per frame.

#include "LevelManager/Scripts/GamePlay.hpp"
#include "LevelManager/Scripts/LevelManager.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Player.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "support/TestWorld.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace shooting_test {

constexpr double step = 0.02;

class ShootingStage : public ::testing::Test {
protected:
    ShootingStage() {
        LevelManager::ResetProgressTables();
        assets.write("Physics.json", testing_support::gameLayers());
        assets.write("Prefabs/Shot.json", R"({"name": "Shot", "layer": "Default", "components": [
            {"type": "Rigidbody", "gravityScale": 0},
            {"type": "BoxCollider", "isTrigger": true, "size": [0.2, 0.2]}]})");
        world = std::make_unique<engine::World>(assets.root());
        world->addSystem<engine::Physics>(*world);
        std::string error;
        shot = engine::Template::loadAsset(world->assets(), "Shot", error);
        EXPECT_TRUE(shot) << error;
        session = &world->create("Session").add<GamePlay>();
        exit = &world->create("Exit").add<LevelExit>();
        exit->object().add<engine::BoxCollider>().setTrigger(true);
        exit->object().transform().setPosition({500, 500});
        exit->HasExit.subscribe([this] { ++exits; });

        engine::Object& b = world->create("Boy");
        b.setLayer("Player");
        b.transform().setPosition(boyStart);
        b.add<engine::Rigidbody>().setGravityScale(0);
        b.add<engine::BoxCollider>().setSize({1, 2});
        boy = &b.add<Player>();
        boy->setEnabled(false);
    }

    Enemy& enemy(engine::Vec2 at) {
        engine::Object& e = world->create("Enemy");
        e.transform().setPosition(at);
        auto& script = e.add<Enemy>();
        script.setEnabled(false);
        return script;
    }
    static void kill(Enemy& e) {
        e.killed = true;
        e.killCounter = e.killCount;
    }
    int shots() const {
        int n = 0;
        for (const auto& o : world->objects())
            if (o && o->name() == "Shot(Clone)" && !o->removalPending())
                ++n;
        return n;
    }
    void frames(int n) { testing_support::runFrames(*world, n, step); }
    void seconds(double s) { frames(static_cast<int>(std::lround(s / step))); }

    static constexpr engine::Vec3 boyStart{0, 1, 0};
    testing_support::TempAssets assets;
    std::unique_ptr<engine::World> world;
    std::shared_ptr<const engine::Template> shot;
    GamePlay* session = nullptr;
    LevelExit* exit = nullptr;
    Player* boy = nullptr;
    int exits = 0;
};

} // namespace shooting_test
