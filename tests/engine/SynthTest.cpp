/*
 * Checks the path from sound text to WAV bytes. parseEffects and parseMusic turn text into
 * descriptions and collect errors, renderEffect and renderMusic turn descriptions into interleaved
 * stereo Pcm, and toWav packs that into a file image. Rendered sound is judged by its length,
 * peak, sign changes or equality with another render, not against stored recordings. The tests for
 * broken text call the parsers directly, and one test fills in descriptions by hand to reach the
 * renderers without the parsers' range checks.
 */
#include "engine/audio/Synth.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

namespace engine {
namespace {

// Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an empty
// string, which the caller then notices by the missing sounds or voices.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The one effect of an effects text that must parse cleanly.
EffectDesc effectOf(const std::string& text) {
    std::vector<std::string> errors;
    auto sounds = parseEffects(text, "test.sfx", errors);
    EXPECT_EQ(errors, std::vector<std::string>{});
    // EXPECT_EQ does not stop the test, so the list may be empty here, and front() on an empty
    // vector is undefined. A default effect lets the caller carry on to its own checks.
    return sounds.empty() ? EffectDesc{} : sounds.front().effect;
}

// Errors fail the test, but the piece that was read is still returned and the caller goes on with
// it.
MusicDesc musicOf(const std::string& text) {
    std::vector<std::string> errors;
    MusicDesc music = parseMusic(text, "test.music", errors);
    EXPECT_EQ(errors, std::vector<std::string>{});
    return music;
}

// Largest magnitude over both channels, or 0 for an empty sound. It is worked out in int because
// -32768 has the magnitude 32768, which a 16-bit sample cannot hold.
int peak(const Pcm& pcm) {
    int most = 0;
    for (auto s : pcm.samples)
        most = std::max(most, std::abs(static_cast<int>(s)));
    return most;
}

// Sign changes of the left channel between two fractions of the sound.
int zeroCrossings(const Pcm& pcm, double from, double to) {
    // Left and right samples alternate, so a frame is two samples and the left one of frame i is
    // at 2 * i.
    const std::size_t frames = pcm.samples.size() / 2;
    int crossings = 0, previous = 0;
    for (auto i = static_cast<std::size_t>(from * frames); i < static_cast<std::size_t>(to * frames); ++i) {
        int s = pcm.samples[2 * i];
        // Zero samples are skipped and leave previous as it was: 5, 0, -5 counts as one crossing
        // and 5, 0, 5 as none.
        if (s != 0) {
            // previous is 0 only until the first non-zero sample, which has nothing before it to
            // differ from and so must not count.
            crossings += (previous < 0) != (s < 0) && previous != 0;
            previous = s;
        }
    }
    return crossings;
}

TEST(Synth, EffectLastsItsDurationAndIsHeard) {
    // A quarter of a second at 44100 frames per second is 11025 frames. Full scale 32767 times
    // volume 0.5 times sustain 0.7 is about 11468, so the peak limit of 10000 below leaves some
    // room.
    Pcm pcm = renderEffect(effectOf("sound blip\n  wave sine\n  pitch 440\n  duration 0.25\n"));
    EXPECT_EQ(pcm.sampleRate, 44100);
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.samples.size(), 2u * 11025);
    EXPECT_DOUBLE_EQ(pcm.seconds(), 0.25);
    // Default volume 0.5 at sustain 0.7.
    EXPECT_GT(peak(pcm), 10000);
    // The release fades the tone out by its end, so it stops without a click.
    EXPECT_LT(std::abs(pcm.samples[pcm.samples.size() - 2]), 100);
    // An effect has no pan setting, so both channels must be identical.
    for (std::size_t i = 0; i < pcm.samples.size(); i += 2)
        ASSERT_EQ(pcm.samples[i], pcm.samples[i + 1]);
}

// Pitch is measured by counting sign changes near the start and near the end. This works for noise
// too, where a higher pitch means that the signal changes more often.
TEST(Synth, PitchMovesTheWayTheEffectSays) {
    struct Case {
        std::string settings;
        bool rises;
    };
    const std::vector<Case> cases = {
        {"wave sine\n  pitch 200 2000", true},
        {"wave sine\n  pitch 2000 200", false},
        {"wave square\n  pitch 200 2000", true},
        {"wave saw\n  pitch 2000 200", false},
        {"wave triangle\n  pitch A3 A6", true},
        {"wave noise\n  pitch 2000 200", false},
        {"wave noise\n  pitch 200 2000", true},
        {"wave sine\n  pitch 440\n  arpeggio 0.2 0 12", true},
        {"wave sine\n  pitch 880\n  arpeggio 0.2 0 -12", false},
    };
    for (const auto& c : cases) {
        Pcm pcm = renderEffect(effectOf("sound s\n  " + c.settings + "\n  duration 0.4\n"));
        // The windows leave out both ends, where the envelope fades the sound. In a sound of 0.4
        // seconds they cover 0.02 to 0.10 and 0.30 to 0.38 seconds, one on each side of the
        // arpeggio step at 0.2.
        int early = zeroCrossings(pcm, 0.05, 0.25), late = zeroCrossings(pcm, 0.75, 0.95);
        // The expected higher count must be more than 1.5 times the other. The tightest cases are
        // the arpeggios, which move by one octave: 440 Hz crosses zero about 70 times in 0.08
        // seconds and 880 Hz about 141 times.
        EXPECT_GT(c.rises ? late : early, 1.5 * (c.rises ? early : late)) << c.settings;
    }
}

// A whole note lasts 240 / tempo seconds, so 2 seconds at tempo 120, and the piece is as long as
// its longest voice.
TEST(Synth, PieceLengthFollowsTempoAndNotes) {
    struct Case {
        std::string text;
        double seconds;
    };
    // In the fourth case the rest takes over the /8, so the group is 8 eighths or 2 seconds, and
    // the dotted half adds 1.5. In the sixth, voice b has two notes lines that follow each other:
    // 1/2 + 1/2 + 1 is two whole notes or 4 seconds, against 2 for voice a.
    const std::vector<Case> cases = {
        {"tempo 120\nvoice a\n  notes C4/4 D4 E4 F4\n", 2.0},
        {"tempo 60\nvoice a\n  notes C4/4 D4 E4 F4\n", 4.0},
        {"voice a\n  notes C4/4 D4 E4 F4\n", 2.0}, // 120 when no tempo is given
        {"tempo 120\nvoice a\n  notes [C4/8 r]x4 G4/2.\n", 3.5},
        {"tempo 120\nvoice a\n  notes [[C4/16]x4 r/4]x2\n", 2.0},
        {"tempo 120\nvoice a\n  notes C4/1\nvoice b\n  notes C3/2\n  notes r/2 C3/1\n", 4.0},
        {"tempo 90\nvoice a\n  notes C4/12 D4 E4\n", 0.25 * 240 / 90},
    };
    for (const auto& c : cases) {
        MusicDesc music = musicOf(c.text);
        EXPECT_NEAR(music.seconds(), c.seconds, 1e-9) << c.text;
        Pcm pcm = renderMusic(music);
        // Rounded, not cut off: the last case lasts 2/3 of a second, which is 29400 frames, and a
        // tiny floating-point error could otherwise lose one.
        EXPECT_EQ(pcm.samples.size(), 2 * static_cast<std::size_t>(std::llround(c.seconds * 44100)))
            << c.text;
    }
}

// A note without a length takes the one before it, even across notes lines: C#5 gets 1/8 from A4,
// and the repeated E2 on the second line still gets the 1/2 set at Bb3. Note letters may be small.
TEST(Synth, NotesReadPitchesAndCarryTheirLength) {
    MusicDesc music = musicOf("voice a\n  notes A4/8 C#5 Bb3/2 r a4\n  notes [E2]x2 F4/4.\n");
    ASSERT_EQ(music.voices.size(), 1u);
    const auto& notes = music.voices[0].notes;
    // Pairs of frequency in Hz and length in whole notes. A rest has frequency 0, and the dot
    // makes F4/4. one and a half quarters, 0.375.
    const std::vector<std::pair<double, double>> expected = {{440, 0.125},  {554.365, 0.125}, {233.082, 0.5},
                                                             {0, 0.5},      {440, 0.5},       {82.407, 0.5},
                                                             {82.407, 0.5}, {349.228, 0.375}};
    // Must stop the test on a mismatch, because the loop indexes expected by the position in
    // notes.
    ASSERT_EQ(notes.size(), expected.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // The expected frequencies are rounded to three decimals, hence the tolerance of 0.01 Hz.
        EXPECT_NEAR(notes[i].frequency, expected[i].first, 0.01) << i;
        EXPECT_DOUBLE_EQ(notes[i].length, expected[i].second) << i;
    }
}

// Three equal voices at full volume add up to three times full scale. The mix has to be scaled
// down as a whole, which gives the single voice again; clipping or wrapping would change the
// waveform.
TEST(Synth, LoudVoicesAreTurnedDownTogetherInsteadOfClipping) {
    // An envelope with no attack, decay or release and with sustain 1 holds the full level for the
    // whole note, so the sum is as loud as it can get.
    const std::string voice = "  wave square\n  volume 1\n  envelope 0 0 1 0\n  notes C4/8 E4 G4\n";
    Pcm one = renderMusic(musicOf("voice a\n" + voice));
    Pcm three = renderMusic(musicOf("voice a\n" + voice + "voice b\n" + voice + "voice c\n" + voice));
    ASSERT_EQ(one.samples.size(), three.samples.size());
    // Shows that one voice alone is already near full scale, so the three really did need turning
    // down.
    EXPECT_GT(peak(one), 32000);
    // Two steps of tolerance allow for rounding in the scaling.
    for (std::size_t i = 0; i < one.samples.size(); ++i)
        ASSERT_LE(std::abs(one.samples[i] - three.samples[i]), 2) << i;

    // Panning hard left silences the right channel and leaves the left as it was in the middle. So
    // pan only lowers the far side and does not boost the near one.
    Pcm left = renderMusic(musicOf("voice a\n  pan -1\n" + voice));
    for (std::size_t i = 0; i < left.samples.size(); i += 2) {
        ASSERT_EQ(left.samples[i], one.samples[i]);
        ASSERT_EQ(left.samples[i + 1], 0);
    }
}

TEST(Synth, WavHasPcmHeaderAndLittleEndianSamples) {
    Pcm pcm;
    // The values cover both signs and both ends of the 16-bit range. -2 is 0xFFFE and must be
    // written low byte first, as FE FF.
    pcm.samples = {1, -2, 32767, -32768};
    std::vector<std::uint8_t> wav = toWav(pcm);
    // Reads two bytes, low one first. The result is 64 bits wide so that u32 can shift the upper
    // half by 16 without overflowing an int.
    auto u16 = [&](std::size_t at) { return static_cast<std::int64_t>(wav[at] | wav[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    auto text = [&](std::size_t at) { return std::string(wav.begin() + at, wav.begin() + at + 4); };
    // A 44-byte header and four samples of two bytes. The readers above do not check bounds, so a
    // wrong size must stop the test here.
    ASSERT_EQ(wav.size(), 44u + 8);
    EXPECT_EQ(text(0), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 52 - 8 = 44, which is 36 + 8.
    EXPECT_EQ(u32(4), 36 + 8);
    EXPECT_EQ(text(8), "WAVE");
    EXPECT_EQ(text(12), "fmt ");
    EXPECT_EQ(u32(16), 16);
    EXPECT_EQ(u16(20), 1);         // integer PCM
    EXPECT_EQ(u16(22), 2);         // channels
    EXPECT_EQ(u32(24), 44100);     // frames per second
    EXPECT_EQ(u32(28), 44100 * 4); // bytes per second
    EXPECT_EQ(u16(32), 4);         // bytes per frame
    EXPECT_EQ(u16(34), 16);        // bits per sample
    EXPECT_EQ(text(36), "data");
    EXPECT_EQ(u32(40), 8);
    EXPECT_EQ(std::vector<std::uint8_t>(wav.begin() + 44, wav.end()),
              (std::vector<std::uint8_t>{0x01, 0x00, 0xFE, 0xFF, 0xFF, 0x7F, 0x00, 0x80}));

    // A trailing half frame is not written.
    pcm.samples.push_back(5);
    EXPECT_EQ(toWav(pcm).size(), 44u + 8);
}

// A text with mistakes and the complete list of messages expected for it, in the order in which
// they are reported.
struct BrokenText {
    std::string text;
    std::vector<std::string> errors;
};

TEST(Synth, BrokenEffectsReportWhatToFixAndLine) {
    const std::vector<BrokenText> cases = {
        {"sound coin\n  wave sqare\n",
         {"fx.sfx:2: unknown wave \"sqare\" (expected square, triangle, saw, sine or noise)"}},
        {"sound coin\n  volume 1.5\n", {"fx.sfx:2: volume needs a number from 0 to 1, got \"1.5\""}},
        {"sound coin\n  volume\n", {"fx.sfx:2: volume takes one number, e.g. \"volume 0.5\""}},
        {"sound coin\n  duty 1\n", {"fx.sfx:2: duty needs a number from 0.01 to 0.99, got \"1\""}},
        {"sound coin\n  envelope 0.01 0.1 2 0.1\n",
         {"fx.sfx:2: envelope sustain needs a number from 0 to 1, got \"2\""}},
        {"sound coin\n  envelope 0.01 0.1\n",
         {"fx.sfx:2: envelope takes four numbers (attack decay sustain release), e.g. \"envelope 0.01 0.1 "
          "0.6 "
          "0.2\""}},
        {"sound coin\n  pitch Z9\n",
         {"fx.sfx:2: bad pitch \"Z9\" (expected 20 to 20000 Hz or a note such as A4)"}},
        {"sound coin\n  pitch 440 99999\n",
         {"fx.sfx:2: bad pitch \"99999\" (expected 20 to 20000 Hz or a note such as A4)"}},
        {"sound coin\n  duration 60\n",
         {"fx.sfx:2: duration 60 is over the 10-second limit for a sound; it is cut to 10"}},
        {"sound coin\n  duration nan\n", {"fx.sfx:2: duration needs a number from 0.01 to 10, got \"nan\""}},
        {"sound coin\n  vibrato 6\n",
         {"fx.sfx:2: vibrato takes a rate in Hz and a depth in semitones, e.g. \"vibrato 6 0.5\""}},
        {"sound coin\n  arpeggio 0.05\n",
         {"fx.sfx:2: arpeggio takes a step in seconds and 1 to 8 semitone offsets, e.g. \"arpeggio 0.05 0 4 "
          "7\""}},
        {"sound coin\n  arpeggio 0.05 0 99\n",
         {"fx.sfx:2: arpeggio offset needs a number from -48 to 48, got \"99\""}},
        {"sound coin\n  colour red\n",
         {"fx.sfx:2: unknown setting \"colour\" in sound \"coin\" (expected wave, duty, pitch, duration, "
          "envelope, "
          "volume, vibrato or arpeggio)"}},
        {"# the coin\n\nwave square\nsound coin\n", {"fx.sfx:3: wave must come after a \"sound NAME\" line"}},
        {"sond coin\nsound coin\n", {"fx.sfx:1: unknown keyword \"sond\" (expected sound NAME)"}},
        {"sound coin\nsound coin\n", {"fx.sfx:2: sound \"coin\" is defined twice (first on line 1)"}},
        {"sound coin\nsound\n", {"fx.sfx:2: sound takes one name, e.g. \"sound coin\""}},
        {"# nothing yet\n", {"fx.sfx: no sounds in the file; start one with \"sound NAME\""}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        auto sounds = parseEffects(c.text, "fx.sfx", errors);
        EXPECT_EQ(errors, c.errors) << c.text;
        // A bad setting keeps the sound, with that setting at its default.
        if (c.text.starts_with("sound coin")) {
            // Also covers the second "sound coin" and the bare "sound": neither may add a sound or
            // drop the first one. An ASSERT, because sounds[0] is read next.
            ASSERT_EQ(sounds.size(), 1u) << c.text;
            EXPECT_EQ(sounds[0].name, "coin");
        }
    }
}

TEST(Synth, BrokenMusicReportsWhatToFixAndLine) {
    const std::vector<BrokenText> cases = {
        {"voice a\n  notes C4 H4\n",
         {"m.music:2: bad note \"H4\" (expected a note such as C4, F#3 or Bb5, or r for a rest)"}},
        {"voice a\n  notes C4/0 E4\n  notes C4/3x D4/128\n",
         {"m.music:2: bad length in \"C4/0\" (expected /1 to /64, optionally dotted as in /4.)",
          "m.music:3: bad length in \"C4/3x\" (expected /1 to /64, optionally dotted as in /4.)",
          "m.music:3: bad length in \"D4/128\" (expected /1 to /64, optionally dotted as in /4.)"}},
        {"voice a\n  notes [C4 D4\n", {"m.music:2: \"[\" is not closed on this line"}},
        {"voice a\n  notes C4 ]x2\n", {"m.music:2: \"]x2\" has no \"[\" before it on this line"}},
        {"voice a\n  notes [C4]x0\n", {"m.music:2: bad repeat \"]x0\" (expected ]xN with N from 1 to 99)"}},
        {"voice a\n  notes\n",
         {"m.music:2: notes takes one or more notes, e.g. \"notes C4/8 E4 G4/4\"",
          "m.music:1: voice \"a\" has no notes"}},
        {"tempo 5\nvoice a\n  notes C4\n", {"m.music:1: tempo needs a number from 10 to 1000, got \"5\""}},
        {"tempo 120\ntempo 100\nvoice a\n  notes C4\n", {"m.music:2: tempo is set twice (first on line 1)"}},
        {"pan 0.5\nvoice a\n  notes C4\n", {"m.music:1: pan must come after a \"voice NAME\" line"}},
        {"voice a\n  pan 2\n  notes C4\n", {"m.music:2: pan needs a number from -1 to 1, got \"2\""}},
        {"voice a\n  notes C4\n  legato on\n",
         {"m.music:3: unknown setting \"legato\" in voice \"a\" (expected wave, duty, envelope, volume, "
          "vibrato, "
          "pan or notes)"}},
        {"voice a\n  notes C4\nvoice a\n  notes D4\n",
         {"m.music:3: voice \"a\" is defined twice (first on line 1)"}},
        {"song x\n",
         {"m.music:1: unknown keyword \"song\" (expected tempo or voice NAME)",
          "m.music: no voices in the file; start one with \"voice NAME\""}},
        {"tempo 60\nvoice a\n  notes [[C4/1]x99]x2\n",
         {"m.music:2: voice \"a\" is 792 seconds long; the limit is 600 seconds, so the notes after 600 "
          "seconds "
          "are cut"}},
        // Nested repeats could ask for a million notes; the reader stops well before.
        {"voice a\n  notes [[[C4/64]x99]x99]x99\n", {"m.music:2: voice \"a\" has more than 100000 notes"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        MusicDesc music = parseMusic(c.text, "m.music", errors);
        EXPECT_EQ(errors, c.errors) << c.text;
        // Whatever the errors, the piece handed back must keep within the limit, because a caller
        // may still render it.
        EXPECT_LE(music.seconds(), maxMusicSeconds) << c.text;
    }
}

// Descriptions filled in by code do not pass the parsers' range checks, so the renderers need
// limits of their own. Without them these values would ask for enormous buffers or work with nan.
TEST(Synth, RenderersCapAndClampDescriptionsBuiltInCode) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    EffectDesc longEffect;
    longEffect.seconds = 1e9f;
    EXPECT_DOUBLE_EQ(renderEffect(longEffect).seconds(), maxEffectSeconds);

    // nan compares false with everything, so it can slip through a simple clamp. The render only
    // has to finish here; what it sounds like is not checked.
    EffectDesc garbage;
    garbage.startFrequency = nan;
    garbage.endFrequency = -5;
    garbage.instrument.volume = 7;
    garbage.instrument.duty = nan;
    garbage.instrument.vibratoDepth = 1e9f;
    garbage.arpeggioStep = nan;
    garbage.arpeggio = {nan, 1e9f};
    // The one sensible value, so the garbage around it must not change the length: 0.1 seconds is
    // 4410 whole frames.
    garbage.seconds = 0.1f;
    Pcm pcm = renderEffect(garbage);
    EXPECT_DOUBLE_EQ(pcm.seconds(), 0.1);

    MusicDesc huge;
    // A tempo of 0 would mean dividing by zero when note lengths become seconds. Together with a
    // rest of 1e12 whole notes and a length of nan, the piece must still end exactly at the limit.
    huge.tempo = 0;
    huge.voices.resize(1);
    huge.voices[0].notes = {{0, 1e12}, {440, nan}};
    EXPECT_DOUBLE_EQ(renderMusic(huge).seconds(), maxMusicSeconds);
}

TEST(Synth, SampleFilesParseCleanlyAndRenderTheSameEveryTime) {
    const std::string effects = readFile(EW_SOURCE_DIR "/Assets/Audio/demo.sfx");
    const std::string theme = readFile(EW_SOURCE_DIR "/Assets/Audio/demo_theme.music");
    // Both parsers add to the same list, so one check covers both files.
    std::vector<std::string> errors;
    auto sounds = parseEffects(effects, "demo.sfx", errors);
    MusicDesc music = parseMusic(theme, "demo_theme.music", errors);
    EXPECT_EQ(errors, std::vector<std::string>{});
    // The checks below index the first two sounds, so any other count must stop the test.
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].name, "coin");
    EXPECT_EQ(sounds[1].name, "jump");
    EXPECT_EQ(music.voices.size(), 3u);

    // Everything is parsed and rendered a second time and compared as WAV bytes, so state left
    // over from the first pass in either step would show.
    auto again = parseEffects(effects, "demo.sfx", errors);
    EXPECT_EQ(toWav(renderEffect(sounds[1].effect)), toWav(renderEffect(again[1].effect)));
    EXPECT_EQ(toWav(renderMusic(music)), toWav(renderMusic(parseMusic(theme, "demo_theme.music", errors))));

    // Noise comes from a generator of each render's own: one sound never changes the next.
    EffectDesc hiss = effectOf("sound hiss\n  wave noise\n  pitch 4000\n");
    const Pcm first = renderEffect(hiss);
    // The result is dropped on purpose. This render stands between the two of hiss only to disturb
    // any noise state they might share.
    renderEffect(effectOf("sound other\n  wave noise\n  pitch 900\n  duration 1\n"));
    EXPECT_EQ(renderEffect(hiss).samples, first.samples);
    // Two silent renders would be equal as well, so the noise must also be heard.
    EXPECT_GT(peak(first), 1000);
}

} // namespace
} // namespace engine
