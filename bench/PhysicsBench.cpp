// One physics step on 500 bodies with 50 trigger areas on 10 layers, in three shapes: a stage (300
// terrain blocks and platforms, 150 dynamic characters that walk and jump, 50 kinematic patrols in the
// air), the same stage whose 50 kinematic patrols walk the ground through the trigger areas, each with
// a trigger of its own (the trigger contacts the engine finds itself, as for enemies after a revive),
// and a pile (480 dynamic bodies in stacks of five that topple and roll, kicked up every step, and 20
// kinematic patrols), where Box2D's own solver dominates. Contacts keep beginning and ending in all.

#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/LayerTable.hpp"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace engine;

namespace {

enum class Layout { stage, walkers, pile };

class Scene {
public:
    explicit Scene(Layout layout) {
        dir_ = std::filesystem::temp_directory_path() / ("ew-physics-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "Scenes");
        std::ofstream(dir_ / "Scenes" / "build.json") << R"({"scenes": []})";
        std::ofstream(dir_ / "Physics.json")
            << R"({"layers": ["Default", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9"],
            "ignore": [["L1", "L2"], ["L3", "L3"], ["L4", "L9"], ["L5", "L6"]]})";
        world = std::make_unique<World>(dir_);
        physics = &world->addSystem<Physics>(*world);

        // The trigger areas lie among the bodies.
        const float width = layout == Layout::pile ? 200.0f : 400.0f;
        for (int i = 0; i < 50; ++i)
            block(-width / 2 + width / 50 * static_cast<float>(i), 1.5f, {3, 3}, i % 10).setTrigger(true);
        // Characters keep upright on a stage; the pile's bodies topple and roll.
        freezeRotation_ = layout != Layout::pile;
        walkers_ = layout == Layout::walkers;
        if (layout != Layout::pile) {
            for (int i = 0; i < 200; ++i) // the ground, in blocks of two metres
                block(-width / 2 + 2 * static_cast<float>(i), -0.5f, {2, 1}, 1);
            for (int i = 0; i < 100; ++i) // platforms at two heights
                block(-width / 2 + 4 * static_cast<float>(i), i % 2 ? 4.0f : 8.0f, {3, 0.5f}, 1);
            for (int i = 0; i < 150; ++i)
                body(-width / 2 + 2.6f * static_cast<float>(i), 1, i, BodyType::dynamic);
            // Walkers start in an area and cross into the next (8 metres on); patrols fly above it all.
            for (int i = 0; i < 50; ++i)
                body(-width / 2 + 8 * static_cast<float>(i), walkers_ ? 1.0f : 12.0f, i, BodyType::kinematic);
        } else {
            block(0, -0.5f, {220, 1}, 0);
            for (int i = 0; i < 480; ++i)
                body(-99 + 2.1f * static_cast<float>(i / 5), 0.6f + 1.2f * static_cast<float>(i % 5), i,
                     BodyType::dynamic);
            for (int i = 0; i < 20; ++i)
                body(-90 + 9 * static_cast<float>(i), 10, i, BodyType::kinematic);
        }
        for (int i = 0; i < 100; ++i)
            world->frame(0.02);
    }
    ~Scene() {
        world.reset();
        std::filesystem::remove_all(dir_);
    }

    // Sets a few dynamic bodies walking and jumping each step (round robin) and turns the patrols
    // back now and then (walkers after crossing an area).
    void stir() {
        for (int k = 0; k < 10; ++k) {
            Rigidbody* rb = dynamic_[next_++ % dynamic_.size()];
            rb->setVelocity({next_ % 2 ? 3.0f : -3.0f, 6});
        }
        if (++steps_ % (walkers_ ? 200 : 50) == 0)
            for (Rigidbody* rb : kinematic_)
                rb->setVelocity(-rb->velocity());
    }

    std::unique_ptr<World> world;
    Physics* physics = nullptr;
    // A dynamic body resting in the scene.
    Rigidbody& sample() const { return *dynamic_[dynamic_.size() / 2]; }

private:
    BoxCollider& block(float x, float y, Vec2 size, int layer) {
        Object& o = world->create("Block");
        o.setLayer(layer);
        o.transform().setPosition({x, y});
        auto& box = o.add<BoxCollider>();
        box.setSize(size);
        return box;
    }
    void body(float x, float y, int i, BodyType type) {
        Object& o = world->create("Body");
        o.setLayer(i % 10);
        o.transform().setPosition({x, y});
        auto& rb = o.add<Rigidbody>();
        rb.setBodyType(type);
        rb.setFreezeRotation(freezeRotation_);
        if (i % 3 == 0)
            o.add<CapsuleCollider>().setSize({0.8f, 1});
        else
            o.add<BoxCollider>().setSize({0.9f, 0.9f});
        if (type == BodyType::kinematic) {
            rb.setVelocity({i % 2 ? 2.0f : -2.0f, 0});
            if (walkers_) {
                Object& sensor = world->create("Sensor", &o);
                sensor.setLayer(i % 10);
                sensor.transform().setLocalPosition({0, 0.4f, 0});
                auto& box = sensor.add<BoxCollider>();
                box.setSize({0.6f, 0.3f});
                box.setTrigger(true);
            }
            kinematic_.push_back(&rb);
        } else {
            dynamic_.push_back(&rb);
        }
    }

    std::filesystem::path dir_;
    std::vector<Rigidbody*> dynamic_, kinematic_;
    std::size_t next_ = 0;
    int steps_ = 0;
    bool freezeRotation_ = false;
    bool walkers_ = false;
};

void BM_PhysicsStep(benchmark::State& state, Layout layout) {
    Scene scene(layout);
    for (auto _ : state) {
        scene.stir();
        scene.world->frame(0.02); // exactly one physics step
    }
}
BENCHMARK_CAPTURE(BM_PhysicsStep, stage, Layout::stage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PhysicsStep, walkers, Layout::walkers)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PhysicsStep, pile, Layout::pile)->Unit(benchmark::kMicrosecond);

void BM_ColliderTouchesLayers(benchmark::State& state) {
    Scene scene(Layout::stage);
    const Collider* c = scene.sample().object().get<Collider>();
    const std::uint32_t mask = scene.world->layers().mask({"L1", "L5"});
    for (auto _ : state)
        benchmark::DoNotOptimize(c->touchesLayers(mask));
}
BENCHMARK(BM_ColliderTouchesLayers);

void BM_RigidbodyTouchesLayers(benchmark::State& state) {
    Scene scene(Layout::stage);
    const Rigidbody& rb = scene.sample();
    const std::uint32_t mask = scene.world->layers().mask({"L7"});
    for (auto _ : state)
        benchmark::DoNotOptimize(rb.touchesLayers(mask));
}
BENCHMARK(BM_RigidbodyTouchesLayers);

} // namespace
