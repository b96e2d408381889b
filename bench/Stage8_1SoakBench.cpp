// The endless stage 8_1 as a process, played by the immortal island runner of tests/content for 1
// and for 30 minutes of game time, headless without drawing: frame work (wall time after start-up
// per frame), the peak memory, the objects alive and the course at the end. A course that grows, or
// missiles, routines, pickups or pictures that pile up, show as more objects or platforms, or as a
// 30-minute peak above the 1-minute one. Slow (minutes): run alone with --benchmark_filter=Soak.

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The game built with the test content, in the build tree beside this benchmark's folder.
fs::path testGameBinary() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tests" / "eightworlds_test_game";
}

void BM_Stage8_1Soak(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    const fs::path dir = fs::temp_directory_path() / ("ew-soak-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string source = EW_SOURCE_DIR;
    const std::string command =
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + testGameBinary().string() + " --assets '" + source +
        "/Assets' --content '" + source +
        "/tests/content' --scene 'Runner 8_1 Soak' --headless --fps 60 --seed 1 --seconds " +
        std::to_string(seconds) + " --ads off --prefs '" + (dir / "prefs.sqlite").string() + "' --report '" +
        (dir / "report.json").string() + "' >/dev/null 2>&1";
    nlohmann::json report;
    double wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::ifstream in(dir / "report.json");
        report = status == 0 ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    }
    fs::remove_all(dir);
    if (!report.is_object() || !report.contains("level8_1")) {
        state.SkipWithError("the game did not run the stage or wrote no report");
        return;
    }
    const double frames = report["frames"].get<double>();
    const double startup = report["process"]["startupSeconds"].get<double>();
    state.counters["frameMs"] = 1000 * (wall - startup) / frames;
    state.counters["peakMiB"] = report["process"]["peakMemoryMiB"].get<double>();
    state.counters["objects"] = report["objects"].get<double>();
    state.counters["livePlatforms"] = report["level8_1"]["livePlatforms"].get<double>();
    state.counters["leavingPlatforms"] = report["level8_1"]["leavingPlatforms"].get<double>();
    state.counters["PlatformCount"] = report["level8_1"]["PlatformCount"].get<double>();
    state.counters["lives"] = report["session"]["lives"].get<double>();
}

BENCHMARK(BM_Stage8_1Soak)->Arg(60)->Arg(1800)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
