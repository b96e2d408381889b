// Physics steps of a stage's scripts: the player (with both on-screen sticks) running, jumping,
// climbing and swimming across ground, a ladder and a pool, each frame one physics step; and the
// same stage crowded with 200 patrolling enemies and 500 coins.

#include "Joystick/bl_Joystick.hpp"
#include "Scripts/CoinPickup.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/EdgeCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/PolygonCollider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/UiRect.hpp"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

using namespace engine;

namespace {

// A stage built in code on the game's layers: 200 metres of ground in 2-metre blocks, with ladders
// and pools along it.
class Stage {
public:
    // Without physics only the scripts' own work is left to measure.
    explicit Stage(bool withPhysics = true) {
        dir_ = std::filesystem::temp_directory_path() / ("ew-stage-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "Scenes");
        std::ofstream(dir_ / "Scenes" / "build.json") << R"({"scenes": []})";
        // The game's own layers and collision matrix: which pairs meet decides most of the cost.
        std::filesystem::copy_file(std::filesystem::path(EW_SOURCE_DIR) / "Assets" / "Physics.json",
                                   dir_ / "Physics.json");
        world = std::make_unique<World>(dir_);
        if (withPhysics)
            world->addSystem<Physics>(*world);
        world->setService(&input);
        for (int i = 0; i < 100; ++i)
            box("Ground", {-100 + 2 * static_cast<float>(i), -0.5f}, {2, 1}, false);
        for (int i = 0; i < 10; ++i) {
            box("Climbing", {-95 + 20 * static_cast<float>(i), 4}, {1, 8}, true);
            box("Swimming", {-85 + 20 * static_cast<float>(i), 1}, {4, 2}, true);
        }
    }
    ~Stage() {
        world.reset();
        std::filesystem::remove_all(dir_);
    }

    // The player as the template makes him, with both sticks on a canvas.
    Player& addPlayer(Vec2 at) {
        Object& boy = world->create("Player");
        boy.setLayer("Player");
        boy.transform().setPosition(at);
        boy.add<Rigidbody>().setGravityScale(4.5f);
        boy.get<Rigidbody>()->setFreezeRotation(true);
        auto& capsule = boy.add<CapsuleCollider>();
        capsule.setSize({0.9f, 1.9f});
        capsule.setFriction(0);
        auto& feet = boy.add<BoxCollider>();
        feet.setSize({0.6f, 0.2f});
        feet.setOffset({0, -0.9f});
        feet.setTrigger(true);
        boy.add<Animator>();
        world->create("Picture", &boy).add<SpriteRenderer>();
        Player& player = boy.add<Player>();
        Object& canvas = world->create("Joysticks");
        canvas.add<Canvas>();
        player.Joystick1 = &stick(canvas, {1100, 150});
        player.Joystick2 = &stick(canvas, {180, 150});
        return player;
    }

    std::unique_ptr<World> world;
    Input input;

private:
    void box(const char* layer, Vec2 at, Vec2 size, bool trigger) {
        Object& o = world->create(layer);
        o.setLayer(layer);
        o.transform().setPosition(at);
        auto& collider = o.add<BoxCollider>();
        collider.setSize(size);
        collider.setTrigger(trigger);
    }
    bl_Joystick& stick(Object& canvas, Vec2 centre) {
        Object& base = world->create("Joystick", &canvas);
        base.transform().setPosition(centre);
        base.add<UiRect>();
        base.add<UiImage>();
        Object& knob = world->create("Stick", &base);
        knob.transform().setPosition(centre);
        Object& mark = world->create("Centre", &base);
        mark.transform().setPosition(centre);
        auto& joystick = base.add<bl_Joystick>();
        joystick.StickRect = &knob.add<UiRect>();
        joystick.CenterReference = &mark.add<UiRect>();
        knob.add<UiImage>();
        return joystick;
    }

    std::filesystem::path dir_;
};

// One physics step with the player running to and fro, jumping and climbing now and then.
void BM_PlayerPhysicsStep(benchmark::State& state) {
    Stage stage;
    stage.addPlayer({-90, 1});
    int frame = 0;
    for (auto _ : state) {
        const int phase = frame++ % 400;
        stage.input.setAxisOverride("Horizontal", phase < 200 ? 1.0f : -1.0f);
        stage.input.setAxisOverride("Jump", phase % 50 == 0 ? 1.0f : 0.0f);
        stage.input.setAxisOverride("Vertical", phase % 100 < 30 ? 1.0f : 0.0f);
        stage.world->frame(0.02);
        stage.input.beginFrame();
    }
}
BENCHMARK(BM_PlayerPhysicsStep)->Unit(benchmark::kMicrosecond);

// A walker as the enemy template makes it: a body on "Enemy", a stomp sensor on "Pickup", the
// frozen block's top edge on "Ground"; it patrols its zone.
void addEnemy(World& world, Vec2 at, int i) {
    Object& e = world.create("Enemy");
    e.setLayer("Enemy");
    e.transform().setPosition(at);
    e.transform().setLocalScale({1.5f, 1.5f, 1});
    auto& body = e.add<Rigidbody>();
    body.setFreezeRotation(true);
    auto& box = e.add<BoxCollider>();
    box.setSize({0.84f, 0.62f});
    box.setOffset({0, -0.16f});
    box.setFriction(0);
    e.add<SpriteRenderer>();
    e.add<Animator>();
    Object& head = world.create("Stomp", &e);
    head.setLayer("Pickup");
    auto& sensor = head.add<PolygonCollider>();
    sensor.setTrigger(true);
    sensor.setPoints({{-0.28f, 0.2f}, {0.28f, 0.2f}, {0.28f, 0.62f}, {-0.28f, 0.62f}});
    Object& top = world.create("BlockTop", &e);
    top.setLayer("Ground");
    top.add<EdgeCollider>().setPoints({{-0.48f, 0.5f}, {0.48f, 0.5f}});
    auto& enemy = e.add<Enemy>();
    enemy.dontRandomSpeed = i % 2 == 0;
    // Every fourth one flies and chases the player's height inside its zone.
    enemy.folowPlayerVertical = i % 4 == 1;
}

void addCoin(World& world, Vec2 at) {
    Object& c = world.create("Coin");
    c.setLayer("Pickup");
    c.transform().setPosition(at);
    auto& box = c.add<BoxCollider>();
    box.setSize({0.7f, 0.7f});
    box.setTrigger(true);
    c.add<SpriteRenderer>();
    c.add<Animator>();
    c.add<CoinPickup>();
}

// One physics step of a stage with 200 enemies in 20 patrol zones, 500 coins and the player running
// to and fro (away from the enemies, so he stays alive and they keep moving). The argument 0 leaves
// the physics engine out: the scripts' share of the step.
void BM_EnemiesAndCoinsPhysicsStep(benchmark::State& state) {
    Stage stage(state.range(0) != 0);
    World& world = *stage.world;
    stage.addPlayer({-90, 1});
    // The enemies need 260 metres: more ground beyond the stage's.
    for (int i = 0; i < 70; ++i) {
        Object& ground = world.create("Ground");
        ground.setLayer("Ground");
        ground.transform().setPosition({101 + 2 * static_cast<float>(i), -0.5f});
        ground.add<BoxCollider>().setSize({2, 1});
    }
    for (int z = 0; z < 20; ++z) {
        const float x = -36 + 13 * static_cast<float>(z);
        Object& zone = world.create("Patrol");
        zone.setLayer("EnemyZone");
        zone.transform().setPosition({x, 3});
        auto& area = zone.add<BoxCollider>();
        area.setSize({13, 6});
        area.setTrigger(true);
        for (int k = 0; k < 10; ++k)
            addEnemy(world, {x - 6 + 1.3f * static_cast<float>(k), 0.72f}, 10 * z + k);
    }
    for (int i = 0; i < 500; ++i)
        addCoin(world, {-99 + 0.4f * static_cast<float>(i), 6 + static_cast<float>(i % 3)});
    int frame = 0;
    for (auto _ : state) {
        const int phase = frame++ % 400;
        stage.input.setAxisOverride("Horizontal", phase < 200 ? 1.0f : -1.0f);
        stage.input.setAxisOverride("Jump", phase % 50 == 0 ? 1.0f : 0.0f);
        world.frame(0.02);
        stage.input.beginFrame();
    }
    state.counters["enemies"] = static_cast<double>(world.findAll<Enemy>().size());
    state.counters["coins"] = static_cast<double>(world.findAll<CoinPickup>().size());
    state.counters["alive"] = world.find<Player>() && world.find<Player>()->IsAlive() ? 1 : 0;
}
BENCHMARK(BM_EnemiesAndCoinsPhysicsStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
