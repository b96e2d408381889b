// The music player writes its play position to the preference store in every physics step. These
// measure what that adds to a frame: the main menu scene drawn headless, once with its music playing
// (one position write per frame) and once with the music paused (no writes), and the write alone.

#include "Scripts/LevelMusic.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Ui.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// One physics step per frame, so each frame of a playing scene makes exactly one write.
constexpr double frameSeconds = 0.02;

std::filesystem::path storeFile(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("ew-music-bench-") + name + "-" + std::to_string(::getpid()) + ".db");
}

void removeStore(const std::filesystem::path& file) {
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(file.string() + suffix);
}

void mainMenuFrame(benchmark::State& state, bool musicPlaying) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    const auto file = storeFile(musicPlaying ? "playing" : "paused");
    removeStore(file);
    {
        engine::PreferenceStore prefs(file);
        engine::World world(std::filesystem::path(EW_SOURCE_DIR) / "Assets");
        world.setService<engine::PreferenceStore>(&prefs);
        engine::RendererOptions view;
        view.headless = true;
        view.software = true;
        view.frameCap = 0;
        auto& renderer = world.addSystem<engine::Renderer>(world, view);
        world.addSystem<engine::Audio>(world, engine::AudioOptions{.silent = true});
        world.addSystem<engine::Ui>(world);
        if (!renderer.ok() || !world.loadSceneNow("Main Menu")) {
            state.SkipWithError("the main menu scene did not load");
            return;
        }
        world.frame(frameSeconds);
        auto* music = world.find<LevelMusic>();
        engine::AudioSource* source = music ? music->object().get<engine::AudioSource>() : nullptr;
        if (!source || !source->isPlaying()) {
            state.SkipWithError("the main menu plays no music");
            return;
        }
        if (!musicPlaying)
            source->pause();
        for (auto _ : state) {
            world.frame(frameSeconds);
            renderer.present();
        }
        state.counters["writes/frame"] = musicPlaying ? 1 : 0;
    }
    removeStore(file);
}

void mainMenuFrameMusicPlaying(benchmark::State& state) {
    mainMenuFrame(state, true);
}
void mainMenuFrameMusicPaused(benchmark::State& state) {
    mainMenuFrame(state, false);
}

// One position write: a new value each time, as while music plays.
void positionWrite(benchmark::State& state) {
    const auto file = storeFile("write");
    removeStore(file);
    {
        engine::PreferenceStore prefs(file);
        float position = 0;
        for (auto _ : state) {
            position += static_cast<float>(frameSeconds);
            prefs.setFloat(LevelMusic::SETTINGS_LAST_CLIP_POSITION, position);
        }
    }
    removeStore(file);
}

} // namespace

BENCHMARK(mainMenuFrameMusicPlaying)->Unit(benchmark::kMicrosecond);
BENCHMARK(mainMenuFrameMusicPaused)->Unit(benchmark::kMicrosecond);
BENCHMARK(positionWrite)->Unit(benchmark::kMicrosecond);
