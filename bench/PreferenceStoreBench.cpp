#include "engine/prefs/PreferenceStore.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A store in a fresh temporary folder that is removed afterwards.
struct TemporaryStore {
    TemporaryStore() {
        std::string pattern = (fs::temp_directory_path() / "prefs-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        dir = pattern;
        store = std::make_unique<engine::PreferenceStore>(dir / "prefs.sqlite");
    }
    ~TemporaryStore() {
        store.reset();
        fs::remove_all(dir);
    }
    fs::path dir;
    std::unique_ptr<engine::PreferenceStore> store;
};

// Runs `operation` once per iteration and reports the median and 99th percentile of one call in µs
// (the mean alone hides the occasional WAL checkpoint).
template <class Operation> void measureEach(benchmark::State& state, Operation operation) {
    std::vector<double> micros;
    micros.reserve(100000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        operation();
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

void setInt(benchmark::State& state) {
    TemporaryStore temporary;
    int value = 0;
    measureEach(state, [&] { temporary.store->setInt("SETTINGS_JOYSTICK_POSITION", ++value); });
}
BENCHMARK(setInt)->Iterations(10000);

void setString(benchmark::State& state) {
    TemporaryStore temporary;
    // About the size of the progress texts: 32 comma-separated numbers.
    std::string text(160, '7');
    int value = 0;
    measureEach(state, [&] {
        text.replace(0, 8, std::to_string(10000000 + ++value));
        temporary.store->setString("Score_Number", text);
    });
}
BENCHMARK(setString)->Iterations(10000);

// The settings screen writes its values every frame, mostly unchanged.
void setUnchangedFloat(benchmark::State& state) {
    TemporaryStore temporary;
    measureEach(state, [&] { temporary.store->setFloat("SETTINGS_VOLUME", 0.75f); });
}
BENCHMARK(setUnchangedFloat)->Iterations(100000);

void getInt(benchmark::State& state) {
    TemporaryStore temporary;
    for (int i = 0; i < 20; ++i)
        temporary.store->setInt("key " + std::to_string(i), i);
    measureEach(state, [&] { benchmark::DoNotOptimize(temporary.store->getInt("key 7")); });
}
BENCHMARK(getInt)->Iterations(100000);

// Opening a store of 100 keys: integrity check, layout check and loading every value.
void open(benchmark::State& state) {
    TemporaryStore temporary;
    for (int i = 0; i < 100; ++i)
        temporary.store->setString("key " + std::to_string(i), std::string(100, 'v'));
    const fs::path file = temporary.store->file();
    temporary.store.reset();
    measureEach(state, [&] { engine::PreferenceStore store(file); });
}
BENCHMARK(open)->Iterations(1000);

} // namespace
