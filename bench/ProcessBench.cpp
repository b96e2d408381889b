// The whole game as a process, as a player runs it: stage 1_3 played headless with drawing (a
// screenshot at the end asks for it) for 1 and for 30 minutes of game time, with each renderer, and
// the peak memory the game reports. Memory that grows with frames shows as a 30-minute figure well
// above the 1-minute one. Slow (minutes): run alone with --benchmark_filter=Process.

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The game program beside this benchmark's folder in the build tree.
fs::path gameBinary() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "eightworlds";
}

// Peak memory (MiB) and frames of one run of `scene` for `seconds` of game time; renderer is a
// settings value ("software", "accelerated").
nlohmann::json runStage(const std::string& renderer, int seconds) {
    const fs::path dir = fs::temp_directory_path() / ("ew-process-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "settings.toml") << "[display]\nrenderer = \"" << renderer << "\"\n";
    const std::string command = gameBinary().string() + " --assets '" + EW_SOURCE_DIR +
                                "/Assets' --headless --scene 'Level 1_3' --seed 1 --seconds " +
                                std::to_string(seconds) + " --config '" + (dir / "settings.toml").string() +
                                "' --prefs '" + (dir / "prefs.sqlite").string() + "' --screenshot '" +
                                (dir / "end.png").string() + "' --report '" + (dir / "report.json").string() +
                                "' >/dev/null 2>&1";
    nlohmann::json report;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(dir / "report.json");
        report = nlohmann::json::parse(in, nullptr, false);
    }
    fs::remove_all(dir);
    return report;
}

void BM_ProcessPeakMemory(benchmark::State& state, const char* renderer) {
    const int seconds = static_cast<int>(state.range(0));
    nlohmann::json report;
    for (auto _ : state)
        report = runStage(renderer, seconds);
    if (report.is_discarded() || !report.contains("process")) {
        state.SkipWithError("the game did not run or wrote no report");
        return;
    }
    state.counters["peakMiB"] = report["process"]["peakMemoryMiB"].get<double>();
    state.counters["frames"] = report["frames"].get<double>();
    state.SetLabel(report["renderer"].get<std::string>());
}

BENCHMARK_CAPTURE(BM_ProcessPeakMemory, software, "software")
    ->Arg(60)
    ->Arg(1800)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ProcessPeakMemory, accelerated, "accelerated")
    ->Arg(60)
    ->Arg(1800)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
