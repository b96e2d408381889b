#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Rendered sound: interleaved 16-bit samples (left, right, left, ...).
struct Pcm {
    int sampleRate = 44100; // frames per second
    int channels = 2;
    std::vector<std::int16_t> samples;

    // Length in seconds (0 for an empty or malformed buffer).
    double seconds() const;
};

// Every sound is rendered at this rate, in stereo.
constexpr int synthSampleRate = 44100;
// Longest effect and longest piece; longer descriptions are cut (and reported by the parsers).
constexpr double maxEffectSeconds = 10;
constexpr double maxMusicSeconds = 600;

// The shape of one oscillator cycle. Noise holds a random level that changes at the frequency, so a
// higher frequency sounds hissier.
enum class Wave { square, triangle, saw, sine, noise };

// Loudness over a tone: rises to full in `attack`, falls to `sustain` in `decay`, holds, and fades to
// silence over the last `release` seconds of the tone, so a tone never sounds past its own length.
struct Envelope {
    float attack = 0.005f; // seconds
    float decay = 0.05f;   // seconds
    float sustain = 0.7f;  // level 0..1
    float release = 0.05f; // seconds
};

// How a tone sounds, apart from its pitch and length.
struct Instrument {
    Wave wave = Wave::square;
    float duty = 0.5f; // square only: the part of a cycle that is high, 0.01..0.99
    Envelope envelope;
    float volume = 0.5f;    // 0..1
    float vibratoRate = 0;  // Hz
    float vibratoDepth = 0; // semitones either way; 0 for none
};

// A short sound effect.
struct EffectDesc {
    Instrument instrument;
    float startFrequency = 440;  // Hz
    float endFrequency = 440;    // Hz; the pitch slides evenly (in semitones) from start to end
    float seconds = 0.2f;        // whole length, release included
    float arpeggioStep = 0;      // seconds per arpeggio step; 0 for none
    std::vector<float> arpeggio; // semitone offsets cycled through, one per step
};

// An effect with the name the game plays it by.
struct NamedSound {
    std::string name;
    EffectDesc effect;
};

// One note of a melody.
struct Note {
    float frequency = 0;  // Hz; 0 for a rest
    double length = 0.25; // as a fraction of a whole note (0.25 is a quarter note, one beat)
};

// One line of a piece: an instrument playing one note at a time.
struct Voice {
    std::string name;
    Instrument instrument;
    float pan = 0; // -1 left .. 1 right
    std::vector<Note> notes;
};

// A piece of music, rendered once from start to end (looping is the player's business).
struct MusicDesc {
    float tempo = 120; // quarter-note beats per minute
    std::vector<Voice> voices;

    // Length in seconds: that of the longest voice.
    double seconds() const;
};

// Reads an effects file ("sound NAME" blocks). Problems are appended to errors as
// "fileName:line: message"; a setting that cannot be read keeps its default. Never throws.
std::vector<NamedSound> parseEffects(std::string_view text, const std::string& fileName,
                                     std::vector<std::string>& errors);

// Reads a music file (a tempo and "voice NAME" blocks); errors as for parseEffects. A piece longer
// than maxMusicSeconds is cut there.
MusicDesc parseMusic(std::string_view text, const std::string& fileName, std::vector<std::string>& errors);

// Renders an effect; out-of-range values are clamped and the length is capped at maxEffectSeconds.
Pcm renderEffect(const EffectDesc& effect);

// Renders a piece, capped at maxMusicSeconds. If the voices' volumes add up to more than 1, all are
// turned down together so that the mix never clips. Same description, same samples.
Pcm renderMusic(const MusicDesc& music);

// The samples as a 16-bit PCM RIFF WAV file in memory.
std::vector<std::uint8_t> toWav(const Pcm& pcm);

} // namespace engine
