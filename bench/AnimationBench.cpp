/*
 * Measures the animation step and the parsing of an animation set. A temporary content folder
 * supplies the files a world needs, and both benchmarks use the same set text: one loads it as an
 * asset through the world, the other parses it from memory. The folder has to exist before the
 * world that is opened on it.
 */
#include "engine/anim/Animation.hpp"
#include "engine/anim/AnimationSet.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Assets.hpp"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

using namespace engine;

namespace {

// A content folder with one sheet of frames and a player-like set: idle, run and jump, steered by flags
// and a trigger, with a looping run clip.
class Content {
public:
    Content() {
        // The process id keeps two runs at the same time from sharing, and deleting, one folder.
        root_ = std::filesystem::temp_directory_path() / ("ew-anim-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "Art");
        std::filesystem::create_directories(root_ / "Animations");
        std::filesystem::create_directories(root_ / "Scenes");
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete when the world reads them.
        std::ofstream(root_ / "Scenes/build.json") << R"({"scenes": []})";
        std::ofstream(root_ / "Physics.json") << R"({"layers": ["Default"]})";
        std::ofstream(root_ / "Art/b.art")
            << "palette\n  k #202020\nsprite a\n  k\nsprite b\n  k\nsprite c\n  k\n";
        std::ofstream(root_ / "Animations/Boy.json") << text();
    }
    ~Content() { std::filesystem::remove_all(root_); }
    const std::filesystem::path& root() const { return root_; }
    // Static, so the parse benchmark can use the text without reading the file. It covers a flag
    // condition in both directions, a trigger that works from any state and an exit at the end of
    // a clip that does not loop.
    static const char* text() {
        return R"({
            "parameters": {"IsRunning": false, "Grounded": true, "Jump": "trigger"},
            "default": "idle",
            "states": {"idle": {"frames": ["Art/b.art#a"], "fps": 4},
                       "run": {"frames": ["Art/b.art#a", "Art/b.art#b", "Art/b.art#c"], "fps": 12},
                       "jump": {"frames": ["Art/b.art#c"], "length": 0.5, "loop": false,
                                "motion": [{"time": 0, "offset": [0, 0]}, {"time": 0.25, "offset": [0, 1]},
                                           {"time": 0.5, "offset": [0, 0]}]}},
            "transitions": [{"from": "any", "to": "jump", "when": {"Jump": true}},
                            {"from": "idle", "to": "run", "when": {"IsRunning": true}},
                            {"from": "run", "to": "idle", "when": {"IsRunning": false}},
                            {"from": "jump", "to": "idle", "exitTime": "end"}]})";
    }

private:
    std::filesystem::path root_;
};

// One frame of the animation step for many animators, with scripts flipping their parameters.
void animationStep(benchmark::State& state) {
    // Declared before the world, so it is destroyed after it and the folder outlasts its user.
    Content content;
    World world(content.root());
    auto& animation = world.addSystem<Animation>(world);
    std::string error;
    auto set = AnimationSet::loadAsset(world.assets(), "Animations/Boy", error);
    std::vector<Animator*> animators;
    for (int i = 0; i < state.range(0); ++i) {
        Object& o = world.create("Boy");
        o.add<SpriteRenderer>();
        animators.push_back(&o.add<Animator>());
        animators.back()->setAnimationSet(set);
    }
    // The loop calls the animation system directly instead of running whole world frames, so the
    // time step is set by hand.
    world.time().deltaTime = 1.0f / 60;
    int frame = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < animators.size(); ++i) {
            // Adding the index spreads the changes over the frames: each animator runs for 60
            // frames of every 90, but animator 0 stops at frame 60 and animator 30 at frame 30.
            animators[i]->setBool("IsRunning", (frame + i) % 90 < 60);
            // Staggered in the same way: with 1000 animators, frame 0 triggers the nine at 0, 120
            // and so on up to 960.
            if ((frame + i) % 120 == 0)
                animators[i]->setTrigger("Jump");
        }
        ++frame;
        animation.lateFrame();
    }
    // Counts one item per animator and frame, which makes the rates for 100 and 1000 animators
    // comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(animationStep)->Arg(100)->Arg(1000);

// Reading and checking a set file (sprites already cached).
void parseSet(benchmark::State& state) {
    Content content;
    World world(content.root());
    // The JSON text is parsed once, outside the loop, so only the step from JSON to a set is
    // timed.
    const auto data = nlohmann::json::parse(Content::text());
    for (auto _ : state) {
        std::vector<std::string> errors;
        benchmark::DoNotOptimize(AnimationSet::parse(data, "Animations/Boy", world.assets(), errors));
    }
}
BENCHMARK(parseSet);

} // namespace
