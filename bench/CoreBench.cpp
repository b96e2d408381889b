// Engine core costs: a busy frame, finding by type, loading a large scene file.
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/scene/SceneLibrary.hpp"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace engine;

namespace {

// Ten script types with a little work each, so a frame's cost is the engine's, not the scripts'.
template <int N> struct Busy : Script {
    float value = 0;
    // Writes to a member, which gives each script a small but real piece of work per frame.
    void onFrame() override { value += world().time().deltaTime; }
    void onPhysicsStep() override { value *= 0.999f; }
    // Never finishes, so the number of waiting routines stays steady through the run. The wait
    // grows with the type: 0.05 s for Busy<0>, 0.15 s for Busy<2>.
    Routine tick() {
        for (;;)
            co_await wait(0.05 * (N + 1));
    }
};

// Turns a run-time number into a compile-time type: the fold tests every N in the sequence and
// adds the one script whose N equals `which`. A number outside the sequence adds nothing.
template <int... N> void addBusy(Object& o, int which, std::integer_sequence<int, N...>) {
    ((which == N ? (void)o.add<Busy<N>>() : (void)0), ...);
}

// Gives each object one of the ten script types in turn, then starts routines on the first three
// types until the limit is reached. With 2000 objects each type has 200 scripts, so 500 routines
// are 200 + 200 + 100. Those three types can supply 600 at most.
void populate(World& world, int objects, int routines) {
    for (int i = 0; i < objects; ++i) {
        Object& o = world.create("o" + std::to_string(i));
        addBusy(o, i % 10, std::make_integer_sequence<int, 10>());
    }
    // Shared by the three loops: once the limit is reached, each later loop stops at its first
    // script. A limit of 0 starts none.
    int started = 0;
    for (auto* s : world.findAll<Busy<0>>()) {
        if (started++ >= routines)
            break;
        s->startRoutine(s->tick());
    }
    for (auto* s : world.findAll<Busy<1>>()) {
        if (started++ >= routines)
            break;
        s->startRoutine(s->tick());
    }
    for (auto* s : world.findAll<Busy<2>>()) {
        if (started++ >= routines)
            break;
        s->startRoutine(s->tick());
    }
}

void FrameWith2000ObjectsAnd500Routines(benchmark::State& state) {
    World world;
    populate(world, 2000, 500);
    // One frame outside the timing, so the work of the scripts' first frame is not measured.
    world.frame(1.0 / 60);
    for (auto _ : state)
        world.frame(1.0 / 60);
    // Shown beside the time so a reader can check how many routines were really waiting.
    state.counters["routines"] = static_cast<double>(world.scheduler().waitingCount());
}
BENCHMARK(FrameWith2000ObjectsAnd500Routines)->Unit(benchmark::kMicrosecond);

void FindByTypeAmong2000(benchmark::State& state) {
    World world;
    populate(world, 2000, 0);
    // The last type made is found last in creation order.
    for (auto _ : state)
        benchmark::DoNotOptimize(world.find<Busy<9>>());
}
BENCHMARK(FindByTypeAmong2000)->Unit(benchmark::kMicrosecond);

void FindAllOfTypeAmong2000(benchmark::State& state) {
    World world;
    populate(world, 2000, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(world.findAll<Busy<3>>());
}
BENCHMARK(FindAllOfTypeAmong2000)->Unit(benchmark::kMicrosecond);

// One field each of a whole number, a decimal, a text and an object reference, so loading goes
// through four kinds of field reading.
struct BenchFields : Script {
    int count = 0;
    float speed = 1;
    std::string label;
    Ref<Object> target;
};

// Writes a content folder with one generated scene of 2000 objects, then times loading it by name
// in a single world.
void Load2000ObjectSceneFile(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / ("ew-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Scenes");
    std::ofstream(dir / "Scenes" / "build.json") << R"({"scenes": ["Big"]})";
    // Declares the Ground layer that every generated object names.
    std::ofstream(dir / "Physics.json") << R"({"layers": ["Default", "Ground"]})";
    {
        // The inner block closes the stream, so the whole file is on disk before the load.
        std::ofstream scene(dir / "Scenes" / "Big.json");
        scene << "{\"objects\": [";
        // The comma goes before every object but the first, which keeps the list valid JSON. All
        // the targets name o0, so each object has a reference to resolve.
        for (int i = 0; i < 2000; ++i)
            scene << (i ? "," : "") << "{\"name\": \"o" << i << "\", \"position\": [" << i
                  << ", 1], \"layer\": \"Ground\""
                  << ", \"components\": [{\"type\": \"BenchFields\", \"count\": " << i
                  << ", \"speed\": 2.5, \"label\": \"x\", \"target\": \"o0\"}]}";
        scene << "]}";
    }
    World world(dir);
    for (auto _ : state)
        world.loadSceneNow("Big");
    std::filesystem::remove_all(dir);
}
BENCHMARK(Load2000ObjectSceneFile)->Unit(benchmark::kMillisecond);

} // namespace

// The names here have to match the keys written into the generated scene.
ENGINE_REGISTER(BenchFields) {
    t.field("count", &BenchFields::count);
    t.field("speed", &BenchFields::speed);
    t.field("label", &BenchFields::label);
    t.field("target", &BenchFields::target);
}
