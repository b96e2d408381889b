// Start-up cost of the text content: parsing art sheets and rendering sounds and music.
#include "engine/art/PixelArt.hpp"
#include "engine/audio/Synth.hpp"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using namespace engine;

// A one-minute piece at 120 bpm (30 bars): a vibrato lead in eighths, a bass in quarters, noise hats
// in sixteenths. `leadWave` picks the lead's waveform.
std::string minutePiece(const std::string& leadWave) {
    // At 120 beats a minute a bar of four beats lasts 2 s, so 30 bars make 60 s. The lead and bass
    // patterns fill one bar each and repeat 30 times; the hat pattern has 32 sixteenths, two bars,
    // and repeats 15 times. A change to one pattern has to keep the voices equally long.
    std::string text = "tempo 120\n"
                       "voice lead\n  wave " +
                       leadWave +
                       "\n  envelope 0.01 0.1 0.6 0.05\n  volume 0.4\n  vibrato 5 0.2\n  pan -0.3\n"
                       "  notes [C5/8 E5 G5 E5 A5 G5 E5 D5]x30\n"
                       "voice bass\n  wave triangle\n  volume 0.5\n  notes [C3/4 G2 A2 E2]x30\n"
                       "voice hat\n  wave noise\n  envelope 0.001 0.03 0 0.02\n  volume 0.15\n  pan 0.4\n"
                       "  notes [[r/16 B8]x16]x15\n";
    return text;
}

// Parses once and times only the rendering. The callers differ in nothing but the lead's waveform,
// so the gap between their results is the cost of that waveform.
void renderMinute(benchmark::State& state, const std::string& leadWave) {
    std::vector<std::string> errors;
    MusicDesc music = parseMusic(minutePiece(leadWave), "bench.music", errors);
    // Guards the figures below, which take the piece to be exactly 60 s long.
    if (!errors.empty() || music.seconds() != 60) {
        state.SkipWithError("the benchmark piece does not parse");
        return;
    }
    for (auto _ : state) {
        Pcm pcm = renderMusic(music);
        benchmark::DoNotOptimize(pcm.samples.data());
    }
    // Seconds of audio made per second of measured time: each iteration adds 60, and the rate flag
    // divides the sum by the time.
    state.counters["audio_s_per_s"] =
        benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RenderMusicMinuteThreeVoicesSquareLead(benchmark::State& state) {
    renderMinute(state, "square");
}
BENCHMARK(BM_RenderMusicMinuteThreeVoicesSquareLead)->Unit(benchmark::kMillisecond);

void BM_RenderMusicMinuteThreeVoicesSineLead(benchmark::State& state) {
    renderMinute(state, "sine");
}
BENCHMARK(BM_RenderMusicMinuteThreeVoicesSineLead)->Unit(benchmark::kMillisecond);

void BM_ParseMusicMinute(benchmark::State& state) {
    // Built before the loop, so that joining the strings is not part of the parse time.
    const std::string text = minutePiece("square");
    for (auto _ : state) {
        std::vector<std::string> errors;
        benchmark::DoNotOptimize(parseMusic(text, "bench.music", errors));
    }
}
BENCHMARK(BM_ParseMusicMinute)->Unit(benchmark::kMicrosecond);

// Times both stages together, from the text of one short sound to its samples.
void BM_ParseAndRenderEffect(benchmark::State& state) {
    const std::string text = "sound coin\n  wave square\n  duty 0.25\n  pitch B5\n  arpeggio 0.07 0 5\n"
                             "  duration 0.3\n  envelope 0.002 0.05 0.6 0.15\n  volume 0.4\n";
    for (auto _ : state) {
        std::vector<std::string> errors;
        auto sounds = parseEffects(text, "bench.sfx", errors);
        // Relies on the text above parsing to at least one sound, since front needs a list that is
        // not empty.
        Pcm pcm = renderEffect(sounds.front().effect);
        benchmark::DoNotOptimize(pcm.samples.data());
    }
}
BENCHMARK(BM_ParseAndRenderEffect)->Unit(benchmark::kMicrosecond);

void BM_WavOfMinute(benchmark::State& state) {
    std::vector<std::string> errors;
    // Rendered once up front; the loop times only the conversion to WAV.
    const Pcm pcm = renderMusic(parseMusic(minutePiece("square"), "bench.music", errors));
    for (auto _ : state)
        benchmark::DoNotOptimize(toWav(pcm).data());
}
BENCHMARK(BM_WavOfMinute)->Unit(benchmark::kMillisecond);

// A sheet of 32 animation frames of 32 x 32 pixels with a 16-colour palette.
void BM_ParseArtSheet(benchmark::State& state) {
    // One key character per palette colour, 16 in all; the pixel formula below wraps at this
    // length.
    const std::string keys = "abcdefghijklmnop";
    std::string text = "palette\n";
    // Repeats one hex digit five times and adds f, so key b gets #11111f and each key has its own
    // colour.
    for (std::size_t i = 0; i < keys.size(); ++i)
        text += std::string("  ") + keys[i] + " #" + std::string(5, "0123456789abcdef"[i]) + "f\n";
    for (int frame = 0; frame < 32; ++frame) {
        text += "sprite frame_" + std::to_string(frame) + " pivot 0.5 0\n";
        for (int y = 0; y < 32; ++y) {
            text += "  ";
            // Steps of 3 along a row pass through all 16 keys before repeating, as 3 and 16 share
            // no factor. The frame number shifts the pattern, so neighbouring frames differ: x 1,
            // y 2 in frame 3 gives 16, which wraps to key a.
            for (int x = 0; x < 32; ++x)
                text += keys[(x * 3 + y * 5 + frame) % keys.size()];
            text += '\n';
        }
    }
    for (auto _ : state) {
        std::vector<std::string> errors;
        benchmark::DoNotOptimize(parseArt(text, "bench.art", errors));
    }
    // Reports throughput as bytes of sheet text parsed.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseArtSheet)->Unit(benchmark::kMicrosecond);

} // namespace
