#include "engine/app/Game.hpp"

#include "engine/ads/AdOverlay.hpp"
#include "engine/ads/NoAdNetwork.hpp"
#include "engine/ads/SimulatedAdNetwork.hpp"
#include "engine/anim/Animation.hpp"
#include "engine/app/InputConditions.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/net/HttpSystem.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/TerrainColliders.hpp"
#include "engine/prefs/Paths.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "engine/prefs/Settings.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/TerrainTiles.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "engine/ui/Ui.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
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

// Plays an input script into the frame's input and records what the frame saw, after the window's
// events (frame step 1).
class ScriptedInput : public System {
public:
    ScriptedInput(World& world, Input& input, std::optional<InputPlayer> player, bool record,
                  bool beginsFrame)
        : world_(world), input_(input), player_(std::move(player)), record_(record),
          beginsFrame_(beginsFrame) {}
    void input() override {
        if (beginsFrame_)
            input_.beginFrame();
        const double now = world_.time().unscaledTime;
        if (player_)
            player_->apply(now, input_, [this](const InputCondition& c) { return readCondition(world_, c); });
        if (record_)
            recorder_.capture(now, input_);
    }
    bool quitRequested() const { return input_.quitRequested() || (player_ && player_->quitRequested()); }
    // Why the input script stopped early (a wait that ran out); empty while all is well.
    std::string failure() const { return player_ ? player_->failure() : std::string(); }
    const InputRecorder& recorder() const { return recorder_; }

private:
    World& world_;
    Input& input_;
    std::optional<InputPlayer> player_;
    InputRecorder recorder_;
    bool record_;
    bool beginsFrame_;
};

// Reads the settings file; problems are logged, and a --config file that is missing stops the run.
bool loadSettings(const Options& options, Settings& settings) {
    SettingsReport report;
    const bool given = !options.config.empty();
    settings = Settings::load(given ? options.config : defaultSettingsFile(),
                              given ? Settings::Missing::isError : Settings::Missing::useDefaults, report);
    for (auto& w : report.warnings)
        log::warning(w);
    for (auto& e : report.errors)
        log::error(e);
    if (given && !std::filesystem::exists(options.config))
        return false;
    if (!options.ads.empty())
        settings.adsMode = options.ads;
    log::debug("settings:\n", settings.describe());
    return true;
}

} // namespace

int checkContent(const std::filesystem::path& assets) {
    std::vector<std::string> errors;
    // The terrain builders run too, so tile pictures named in legends are checked.
    TerrainColliders colliders;
    TerrainTiles tiles(&colliders);
    World world(assets);
    world.setService<TerrainBuilder>(&tiles);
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
    const std::filesystem::path assets =
        options.assets.empty() ? defaultAssetsDir(executable) : options.assets;
    if (!std::filesystem::exists(assets / "Scenes" / "build.json")) {
        log::error("no content folder at ", assets.string(),
                   " (expected Scenes/build.json there; see --assets)");
        return 1;
    }
    if (options.check)
        return checkContent(assets);

    Settings settings;
    if (!loadSettings(options, settings))
        return 1;
    std::optional<InputPlayer> player;
    if (!options.input.empty()) {
        std::vector<std::string> errors;
        InputScript script = loadInputScript(options.input, errors);
        for (auto& e : errors)
            log::error(e);
        if (!errors.empty()) {
            log::error("the input script has errors; fix them or run without --input");
            return 1;
        }
        player.emplace(std::move(script));
    }
    PreferenceStore prefs(options.prefs.empty() ? defaultPreferenceFile() : options.prefs);
    Input input;
    input.setPhone(options.phone);
    input.setScreenSize(options.width, options.height);
    const bool fixed = options.fps.has_value() || options.headless;
    std::unique_ptr<AdNetwork> ads;
    SimulatedAdNetwork* simulated = nullptr;
    if (settings.adsMode == "simulated") {
        // Fixed-step runs drive the simulated network's clock from the frames, so they repeat exactly.
        auto network = std::make_unique<SimulatedAdNetwork>(
            SimulatedAdOptions::from(settings, options.seed.value_or(1), fixed));
        simulated = network.get();
        ads = std::move(network);
    } else {
        ads = std::make_unique<NoAdNetwork>();
    }
    TerrainColliders colliders;
    TerrainTiles tiles(&colliders);

    World world(assets);
    world.setService<PreferenceStore>(&prefs);
    world.setService<Settings>(&settings);
    world.setService<Input>(&input);
    world.setService<AdNetwork>(ads.get());
    world.setService<TerrainBuilder>(&tiles);
    world.screen().width = options.width;
    world.screen().height = options.height;
    world.random().seed(options.seed.value_or(1));

    RendererOptions view;
    view.headless = options.headless;
    view.width = options.width;
    view.height = options.height;
    view.vsync = !options.headless;
    view.frameCap = options.headless ? 0 : options.fps.value_or(60);
    auto& renderer = world.addSystem<Renderer>(world, view);
    if (!renderer.ok() && !options.headless) {
        log::error(renderer.error());
        log::info("playing headless instead (no window)");
        view.headless = true;
        view.frameCap = 0;
        renderer.open(view);
    }
    if (!renderer.ok()) {
        log::error(renderer.error());
        return 1;
    }
    auto& scripted =
        world.addSystem<ScriptedInput>(world, input, std::move(player), !options.record.empty(), false);
    world.addSystem<Physics>(world);
    world.addSystem<Animation>(world);
    // Headless runs play into SDL's dummy audio device: positions still advance, nothing is heard.
    if (options.headless && !std::getenv("SDL_AUDIODRIVER"))
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    world.addSystem<Audio>(world);
    world.addSystem<HttpSystem>(world);
    world.addSystem<Ui>(world);
    if (simulated)
        world.addSystem<AdOverlay>(world, *simulated);
    if (!options.screenshot.empty()) {
        renderer.keepLastFrame(true);
        if (!options.screenshotFrames.empty())
            renderer.screenshotAtFrames(options.screenshotFrames, options.screenshot);
    }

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

    const double frameSeconds = 1.0 / options.fps.value_or(60.0);
    auto last = std::chrono::steady_clock::now();
    for (;;) {
        if (options.frames && world.time().frameCount >= *options.frames)
            break;
        if (options.seconds && world.time().time + 1e-9 >= *options.seconds)
            break;
        if (scripted.quitRequested() || renderer.quitRequested() || world.quitRequested() ||
            !scripted.failure().empty())
            break;
        double elapsed = frameSeconds;
        if (!fixed) {
            auto now = std::chrono::steady_clock::now();
            elapsed = std::chrono::duration<double>(now - last).count();
            last = now;
        }
        world.frame(elapsed);
        renderer.present();
        if (!options.frames && !options.seconds && options.headless && world.time().frameCount >= 600)
            break; // a headless run with no end set plays ten seconds
    }
    if (!options.screenshot.empty())
        renderer.saveScreenshot(options.screenshot);
    if (!options.record.empty() && !scripted.recorder().save(options.record))
        log::error("the input of this run could not be recorded to ", options.record.string());
    if (!options.report.empty())
        writeReport(world, options.report);
    if (!scripted.failure().empty()) {
        log::error(scripted.failure());
        return 1;
    }
    return 0;
}

} // namespace engine
