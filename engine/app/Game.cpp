#include "engine/app/Game.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/SceneLibrary.hpp"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

namespace engine {

namespace {

void writeReport(World& world, const std::filesystem::path& file) {
    nlohmann::json report;
    report["scene"] = world.sceneName();
    report["buildIndex"] = world.sceneIndex();
    report["frames"] = world.time().frameCount;
    report["gameTime"] = world.time().time;
    report["objects"] = world.objects().size();
    world.collectReport(report);
    std::ofstream out(file);
    out << report.dump(2) << "\n";
    if (!out)
        log::error("cannot write the report to ", file.string());
}

} // namespace

int checkContent(const std::filesystem::path& assets) {
    std::vector<std::string> errors;
    World world(assets);
    bool ok = world.scenes().checkAll(errors);
    for (auto& e : errors)
        std::fprintf(stderr, "%s\n", e.c_str());
    if (!ok)
        return 1;
    std::printf("%zu scenes and their templates are sound\n", world.scenes().buildList().size());
    return 0;
}

int runGame(const Options& options, const std::filesystem::path& executable) {
    log::Level level = log::Level::info;
    log::parseLevel(options.logLevel, level);
    log::setLevel(level);
    const std::filesystem::path assets = options.assets.empty() ? defaultAssetsDir(executable) : options.assets;
    if (!std::filesystem::exists(assets / "Scenes" / "build.json")) {
        log::error("no content folder at ", assets.string(), " (expected Scenes/build.json there; see --assets)");
        return 1;
    }
    if (options.check)
        return checkContent(assets);

    World world(assets);
    world.random().seed(options.seed.value_or(1));
    if (world.scenes().buildList().empty()) {
        log::error("the build list Scenes/build.json names no scenes");
        return 1;
    }
    const std::string scene = options.scene.empty() ? world.scenes().buildList().front() : options.scene;
    if (world.scenes().indexOf(scene) < 0) {
        log::error("no scene \"", scene, "\" in the build list (Scenes/build.json)");
        return 1;
    }
    if (!world.loadSceneNow(scene))
        return 1;

    const bool fixed = options.fps.has_value() || options.headless;
    const double frameSeconds = 1.0 / options.fps.value_or(60.0);
    auto last = std::chrono::steady_clock::now();
    for (;;) {
        if (options.frames && world.time().frameCount >= *options.frames)
            break;
        if (options.seconds && world.time().time + 1e-9 >= *options.seconds)
            break;
        double elapsed = frameSeconds;
        if (!fixed) {
            auto now = std::chrono::steady_clock::now();
            elapsed = std::chrono::duration<double>(now - last).count();
            last = now;
        }
        world.frame(elapsed);
        if (!options.frames && !options.seconds && options.headless && world.time().frameCount >= 600)
            break; // a headless run with no end set plays ten seconds
    }
    if (!options.report.empty())
        writeReport(world, options.report);
    return 0;
}

} // namespace engine
