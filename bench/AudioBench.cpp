#include "engine/audio/Audio.hpp"
#include "engine/audio/AudioClip.hpp"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

// One device buffer (1024 frames, about 23 ms) of the mix with a number of voices playing: what the
// audio thread does between two buffers.
void BM_MixDeviceBuffer(benchmark::State& state) {
    Pcm pcm;
    pcm.samples.assign(static_cast<std::size_t>(synthSampleRate) * 2 * 4, 1000);
    auto clip = std::make_shared<const AudioClip>("flat", std::move(pcm));
    Mixer mixer;
    for (int i = 0; i < state.range(0); ++i)
        mixer.start(*clip, static_cast<std::size_t>(i) * 100, true, 0.5f);
    std::vector<std::int16_t> out(1024 * 2);
    for (auto _ : state) {
        mixer.mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixDeviceBuffer)->Arg(1)->Arg(4)->Arg(16);

} // namespace
