#include "engine/app/Game.hpp"

#include "engine/ads/AdOverlay.hpp"
#include "engine/ads/NoAdNetwork.hpp"
#include "engine/ads/SimulatedAdNetwork.hpp"
#include "engine/anim/Animation.hpp"
#include "engine/app/InputConditions.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/core/Files.hpp"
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
#include "engine/ui/GuiSkin.hpp"
#include "engine/ui/Ui.hpp"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace engine {

namespace {

// Seconds since the kernel started this process (so the loading of libraries counts too), from
// /proc/self/stat's start time; since main started where that cannot be read.
double secondsSinceProcessStart() {
    static const auto mainStarted = std::chrono::steady_clock::now();
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Field 22 (start time in clock ticks since boot) counts from the ')' that ends field 2.
    std::istringstream fields(stat.substr(std::min(stat.size(), stat.rfind(')') + 1)));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    timespec now{};
    char* end = nullptr;
    const double ticks = std::strtod(field.c_str(), &end);
    if (!fields || end == field.c_str() || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - mainStarted).count();
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
           ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The most memory the process has held so far (VmHWM), MiB; 0 where it cannot be read.
double peakMemoryMiB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmHWM:"))
            return std::strtod(line.c_str() + 6, nullptr) / 1024; // given in kB
    return 0;
}

bool writeReport(World& world, const std::string& renderer, double startupSeconds,
                 const std::filesystem::path& file) {
    nlohmann::json report;
    report["renderer"] = renderer;
    // Figures of this process, which differ between two runs of the same input.
    report["process"] = {{"startupSeconds", startupSeconds}, {"peakMemoryMiB", peakMemoryMiB()}};
    report["scene"] = world.sceneName();
    report["buildIndex"] = world.sceneIndex();
    report["frames"] = world.time().frameCount;
    report["gameTime"] = world.time().time;
    report["objects"] = world.objects().size();
    world.collectReport(report);
    std::ofstream out(file);
    out << report.dump(2) << "\n";
    out.close();
    if (!out)
        log::error("cannot write the report to ", file.string(), ": ", std::strerror(errno));
    return static_cast<bool>(out);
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
    if (given && !fileExists(options.config))
        return false;
    if (!options.ads.empty())
        settings.adsMode = options.ads;
    log::debug("settings:\n", settings.describe());
    return true;
}

} // namespace

int checkContent(const std::filesystem::path& assets, const std::vector<std::filesystem::path>& content) {
    std::vector<std::string> errors;
    // The terrain builders run too, so tile pictures named in legends are checked.
    TerrainColliders colliders;
    TerrainTiles tiles(&colliders);
    World world(assets);
    for (const auto& folder : content)
        if (!world.addContent(folder))
            return 1;
    world.setService<TerrainBuilder>(&tiles);
    bool ok = world.scenes().checkAll(errors);
    // Skins are read when a GUI pass first asks for one: read every one now.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(assets / "Skins", error)) {
        std::string problem;
        if (entry.path().extension() == ".json" &&
            !GuiSkin::loadAsset(world.assets(), "Skins/" + entry.path().stem().string(), problem)) {
            errors.push_back(problem);
            ok = false;
        }
    }
    for (auto& e : errors)
        std::fprintf(stderr, "%s\n", e.c_str());
    if (!ok)
        return 1;
    std::printf("%zu scenes and their templates are sound\n", world.scenes().buildList().size());
    return 0;
}

int runGame(const Options& options, const std::filesystem::path& executable) {
    secondsSinceProcessStart(); // starts the fallback clock
    log::Level level = log::Level::info;
    log::parseLevel(options.logLevel, level);
    log::setLevel(level);
    const std::filesystem::path assets =
        options.assets.empty() ? defaultAssetsDir(executable) : options.assets;
    if (!fileExists(assets / "Scenes" / "build.json")) {
        log::error("no content folder at ", assets.string(),
                   " (expected Scenes/build.json there; see --assets)");
        return 1;
    }
    if (options.check)
        return checkContent(assets, options.content);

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
    for (const auto& folder : options.content)
        if (!world.addContent(folder))
            return 1;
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
    view.frameCap = options.headless ? 0 : options.fps.value_or(RendererOptions::displayRate);
    view.software = settings.displayRenderer == "software";
    view.accelerated = settings.displayRenderer == "accelerated";
    // Nobody sees a headless run's pixels unless it takes a screenshot: the game runs the same without.
    view.draw = !options.headless || !options.screenshot.empty();
    auto& renderer = world.addSystem<Renderer>(world, view);
    if (!renderer.ok() && !options.headless) {
        log::error(renderer.error());
        log::info("playing headless instead (no window)");
        view.headless = true;
        view.frameCap = 0;
        view.draw = !options.screenshot.empty();
        renderer.open(view);
    }
    if (!renderer.ok()) {
        log::error(renderer.error());
        return 1;
    }
    // Pads present at start and plugged in later connect through the event pump; a headless run has no
    // window focus, so its pads (an input script's virtual one) are read in the background.
    input.startGamepads(view.headless);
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

    double startupSeconds = 0;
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
        // Writes that found the store busy are retried here, never waited for.
        prefs.flush();
        renderer.present();
        if (world.time().frameCount == 1) {
            startupSeconds = secondsSinceProcessStart();
            log::debug("first frame ", renderer.drawing() ? "shown" : "run (not drawn)", " ", startupSeconds,
                       " s after the process started");
        }
        if (!options.frames && !options.seconds && options.headless && world.time().frameCount >= 600)
            break; // a headless run with no end set plays ten seconds
    }
    // A run asked for files it cannot write has failed, whatever it played.
    bool written = !renderer.screenshotFailed();
    if (!options.screenshot.empty())
        written = renderer.saveScreenshot(options.screenshot) && written;
    if (!options.record.empty() && !scripted.recorder().save(options.record)) {
        log::error("the input of this run could not be recorded to ", options.record.string());
        written = false;
    }
    if (!options.report.empty())
        written = writeReport(world, renderer.rendererName(), startupSeconds, options.report) && written;
    if (!scripted.failure().empty()) {
        log::error(scripted.failure());
        return 1;
    }
    return written ? 0 : 1;
}

} // namespace engine
