/*
 * Reads sound effects and music from text and renders them to 16-bit stereo samples. The parsers
 * feed each line through a Reader, which checks words and ranges and reports problems, and they
 * fill EffectDesc or Voice values; a setting with a problem mostly leaves the earlier value
 * standing. The renderers clamp their input again, since a description need not come from a
 * parser, and both end in addTone(), which adds one tone to a zeroed buffer using an Oscillator
 * and an EnvelopeCurve. Noise starts from a fixed seed, so a description renders the same on each
 * run. toWav() packs finished samples into a WAV file image.
 */
#include "engine/audio/Synth.hpp"

#include "engine/core/FileErrors.hpp"
#include "engine/core/TextWords.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <sstream>

namespace engine {

namespace {

// Accepted values; the parsers report anything outside, the renderers clamp into them.
struct Range {
    // Both ends are accepted values, and lo must not exceed hi, or std::clamp is undefined.
    float lo, hi;
};
// The low end stays above 0 because addTone() divides by the start frequency to work out a slide.
constexpr Range frequencyRange{20, 20000}; // Hz
// At 0 or 1 a square wave would never change sign and would be silent apart from a constant
// offset, so both ends are kept out.
constexpr Range dutyRange{0.01f, 0.99f};   // part of a cycle
constexpr Range levelRange{0, 1};          // volume, sustain
constexpr Range envelopeRange{0, 10};      // seconds
constexpr Range vibratoRateRange{0, 50};   // Hz
constexpr Range vibratoDepthRange{0, 12};  // semitones
constexpr Range panRange{-1, 1};
constexpr Range tempoRange{10, 1000};         // beats per minute
constexpr Range effectRange{0.01f, 10};       // seconds
constexpr Range arpeggioStepRange{0.005f, 1}; // seconds
constexpr Range semitoneRange{-48, 48};
constexpr int maxArpeggioSteps = 8;
constexpr int maxNoteDivision = 64; // /64 is the shortest note
constexpr int maxRepeat = 99;
constexpr std::size_t maxNotesPerVoice = 100000;

// The message about an overlong sound prints maxEffectSeconds while the value stored is
// effectRange.hi, so the two have to agree.
static_assert(effectRange.hi == maxEffectSeconds);

// Clamps into a range; a non-finite value becomes the range's low end.
float clampTo(float value, Range range) {
    // std::clamp passes NaN through, so non-finite values are caught before it.
    return std::isfinite(value) ? std::clamp(value, range.lo, range.hi) : range.lo;
}

// A stream drops trailing zeros, so messages say "0.01" and "20000" where std::to_string would
// give "0.010000" and "20000.000000".
std::string format(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// ---- Text --------------------------------------------------------------------------------------

using text::isBlank;
using text::readFloat;
using text::splitWords;

// A note name such as "C4", "F#3" or "Bb5" (A4 is 440 Hz); consumes what it reads from text.
bool readPitchName(std::string_view& text, float& frequency) {
    // Semitones above the C of the same octave: octaves start at C, so A and B sit at the top with
    // 9 and 11.
    static constexpr int letterSemitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (text.empty())
        return false;
    // Clearing bit 0x20 maps 'a' to 'A'. Other characters may change too, but just the letters A
    // to G in either case pass the range test below.
    char letter = static_cast<char>(text[0] & ~0x20); // upper case
    if (letter < 'A' || letter > 'G')
        return false;
    int semitone = letterSemitones[letter - 'A'];
    std::size_t i = 1;
    // The letter is already consumed, so a 'b' here is always a flat: "Bb5" is B lowered by one.
    if (i < text.size() && (text[i] == '#' || text[i] == 'b'))
        semitone += text[i++] == '#' ? 1 : -1;
    if (i >= text.size() || text[i] < '0' || text[i] > '8')
        return false;
    int octave = text[i++] - '0';
    // C4 gives 12 * 5 + 0 = 60 and A4 gives 69, the reference for 440 Hz. The octave belongs to
    // the letter, so Cb4 is 59, the same pitch as B3.
    int midi = 12 * (octave + 1) + semitone;
    frequency = static_cast<float>(440.0 * std::exp2((midi - 69) / 12.0));
    // Text is shortened only on success, and what follows the name stays for the caller: "C4/8"
    // leaves "/8". On failure neither argument has changed.
    text.remove_prefix(i);
    return true;
}

// ---- Parsing -----------------------------------------------------------------------------------

struct Line {
    // The words are views into the text being parsed, so a Line must not outlive that text.
    int number = 0;
    std::vector<std::string_view> words; // never empty; words[0] is the keyword
    std::string keyword() const { return std::string(words[0]); }
};

// What the effects and music readers share: lines, messages, numbers and instrument settings.
class Reader {
public:
    Reader(const std::string& fileName, std::vector<std::string>& errors)
        : fileName_(fileName), errors_(errors, fileName) {}

    // Calls handle(line) for every line that is not blank or a comment.
    template <class Handle> void forEachLine(std::string_view text, Handle handle) {
        // A '#' starts a comment only at the beginning of a line's first word, so the sharp in
        // "notes F#3" is read as part of the note.
        text::forEachLine(text, [&](int number, std::string_view raw) {
            Line line{number, splitWords(raw)};
            if (!line.words.empty() && line.words[0].front() != '#')
                handle(line);
        });
    }

    void error(int line, const std::string& message) {
        errors_.add(fileName_ + ":" + std::to_string(line) + ": " + message);
    }
    void fileError(const std::string& message) { errors_.add(fileName_ + ": " + message); }

    // True when the line has min..max values after its keyword; otherwise reports "KEYWORD takes USAGE".
    bool valueCount(const Line& line, std::size_t min, std::size_t max, const char* usage) {
        // The subtraction cannot wrap, because forEachLine() passes on only lines that have a
        // keyword.
        std::size_t count = line.words.size() - 1;
        if (count >= min && count <= max)
            return true;
        error(line.number, line.keyword() + " takes " + usage);
        return false;
    }

    // Reads a number inside range; otherwise reports "LABEL needs a number from LO to HI, got ...".
    bool number(const Line& line, std::string_view word, const std::string& label, Range range, float& out) {
        float value = 0;
        // NaN fails both comparisons and is reported like any value out of range. On failure out
        // keeps what it held, which lets callers pass a field directly and keep its earlier value.
        if (readFloat(word, value) && value >= range.lo && value <= range.hi) {
            out = value;
            return true;
        }
        error(line.number, label + " needs a number from " + format(range.lo) + " to " + format(range.hi) +
                               ", got \"" + std::string(word) + "\"");
        return false;
    }

    // A pitch in Hz or as a note name.
    bool pitch(const Line& line, std::string_view word, float& out) {
        float value = 0;
        auto rest = word;
        // A name must use up the whole word, so "A4x" is refused. Names are not checked against
        // frequencyRange: C0 is about 16.35 Hz and is accepted here, and the renderers raise it to
        // 20.
        if ((readPitchName(rest, value) && rest.empty()) ||
            (readFloat(word, value) && value >= frequencyRange.lo && value <= frequencyRange.hi)) {
            out = value;
            return true;
        }
        error(line.number, "bad pitch \"" + std::string(word) + "\" (expected " + format(frequencyRange.lo) +
                               " to " + format(frequencyRange.hi) + " Hz or a note such as A4)");
        return false;
    }

    // Applies an instrument setting; false when the keyword is not one.
    bool instrumentSetting(const Line& line, Instrument& instrument) {
        // The result says whether the keyword was recognised, not whether its values were good. A
        // bad value is reported here and still gives true, so the caller does not report the line
        // a second time as an unknown setting.
        const auto& w = line.words;
        if (w[0] == "wave") {
            if (!valueCount(line, 1, 1, "one name, e.g. \"wave square\""))
                return true;
            static constexpr std::pair<std::string_view, Wave> waves[] = {{"square", Wave::square},
                                                                          {"triangle", Wave::triangle},
                                                                          {"saw", Wave::saw},
                                                                          {"sine", Wave::sine},
                                                                          {"noise", Wave::noise}};
            for (auto [name, wave] : waves)
                if (w[1] == name) {
                    instrument.wave = wave;
                    return true;
                }
            error(line.number, "unknown wave \"" + std::string(w[1]) +
                                   "\" (expected square, triangle, saw, sine or noise)");
        } else if (w[0] == "duty") {
            if (valueCount(line, 1, 1, "one number, e.g. \"duty 0.25\""))
                number(line, w[1], "duty", dutyRange, instrument.duty);
        } else if (w[0] == "volume") {
            if (valueCount(line, 1, 1, "one number, e.g. \"volume 0.5\""))
                number(line, w[1], "volume", levelRange, instrument.volume);
        } else if (w[0] == "envelope") {
            if (!valueCount(
                    line, 4, 4,
                    "four numbers (attack decay sustain release), e.g. \"envelope 0.01 0.1 0.6 0.2\""))
                return true;
            // The four values are gathered aside and stored together, so a bad one leaves the
            // whole earlier envelope in place. The && chain stops at the first bad value, giving
            // one error per line.
            Envelope e;
            if (number(line, w[1], "envelope attack", envelopeRange, e.attack) &&
                number(line, w[2], "envelope decay", envelopeRange, e.decay) &&
                number(line, w[3], "envelope sustain", levelRange, e.sustain) &&
                number(line, w[4], "envelope release", envelopeRange, e.release))
                instrument.envelope = e;
        } else if (w[0] == "vibrato") {
            if (!valueCount(line, 2, 2, "a rate in Hz and a depth in semitones, e.g. \"vibrato 6 0.5\""))
                return true;
            float rate = 0, depth = 0;
            if (number(line, w[1], "vibrato rate", vibratoRateRange, rate) &&
                number(line, w[2], "vibrato depth", vibratoDepthRange, depth)) {
                // Stored only when both values are good, so a new rate is never paired with an old
                // depth.
                instrument.vibratoRate = rate;
                instrument.vibratoDepth = depth;
            }
        } else {
            return false;
        }
        return true;
    }

private:
    // A reference, not a copy: the file name passed to the constructor has to outlive the Reader.
    const std::string& fileName_;
    FileErrors errors_;
};

// Shared instrument keywords are tried first, then those only a sound has. A repeated setting
// overwrites the one before it.
void effectSetting(Reader& reader, const Line& line, const std::string& name, EffectDesc& effect) {
    const auto& w = line.words;
    if (reader.instrumentSetting(line, effect.instrument))
        return;
    if (w[0] == "pitch") {
        if (!reader.valueCount(line, 1, 2,
                               "a start and an optional end, e.g. \"pitch 440 880\" or \"pitch A4 A5\""))
            return;
        float start = 0, end = 0;
        // With a single value the second test is skipped and the end equals the start, which makes
        // addTone() hold the pitch instead of sliding.
        if (reader.pitch(line, w[1], start) && (w.size() < 3 || reader.pitch(line, w[2], end))) {
            effect.startFrequency = start;
            effect.endFrequency = w.size() < 3 ? start : end;
        }
    } else if (w[0] == "duration") {
        if (!reader.valueCount(line, 1, 1, "one number of seconds, e.g. \"duration 0.3\""))
            return;
        float seconds = 0;
        // A number over the limit gets its own message and is cut: "duration 12" reports an error
        // and stores 10. Other values go to number(), which leaves the duration unchanged when it
        // refuses one.
        if (readFloat(w[1], seconds) && seconds > effectRange.hi) {
            reader.error(line.number,
                         "duration " + std::string(w[1]) + " is over the " + format(maxEffectSeconds) +
                             "-second limit for a sound; it is cut to " + format(maxEffectSeconds));
            effect.seconds = effectRange.hi;
        } else {
            reader.number(line, w[1], "duration", effectRange, effect.seconds);
        }
    } else if (w[0] == "arpeggio") {
        if (!reader.valueCount(line, 2, 1 + maxArpeggioSteps,
                               "a step in seconds and 1 to 8 semitone offsets, e.g. \"arpeggio 0.05 0 4 7\""))
            return;
        float step = 0;
        // The keyword and the step are not offsets: "arpeggio 0.05 0 4 7" has five words and three
        // offsets, and word i goes to slot i - 2.
        std::vector<float> offsets(w.size() - 2);
        if (!reader.number(line, w[1], "arpeggio step", arpeggioStepRange, step))
            return;
        for (std::size_t i = 2; i < w.size(); ++i)
            if (!reader.number(line, w[i], "arpeggio offset", semitoneRange, offsets[i - 2]))
                return;
        // Reached only when the step and every offset were good, so step and offsets change
        // together or not at all.
        effect.arpeggioStep = step;
        effect.arpeggio = std::move(offsets);
    } else {
        reader.error(line.number,
                     "unknown setting \"" + line.keyword() + "\" in sound \"" + name +
                         "\" (expected wave, duty, pitch, duration, envelope, volume, vibrato or "
                         "arpeggio)");
    }
}

// The notes of one "notes" line, appended to voice.notes. Lengths carry over from the note before.
void readNotes(Reader& reader, const Line& line, Voice& voice, double& carriedLength) {
    // Split words further so that "[C4/8" and "E4]x2" give bracket tokens of their own.
    std::vector<std::string_view> tokens;
    // Word 0 is the keyword "notes", so splitting starts at word 1.
    for (std::size_t i = 1; i < line.words.size(); ++i) {
        auto word = line.words[i];
        while (!word.empty()) {
            // An opening bracket is a token by itself. Any other token runs to the next bracket
            // after its first character, so a ']' keeps the repeat count behind it: "E4]x2" splits
            // into "E4" and "]x2".
            std::size_t size = word[0] == '[' ? 1 : word.find_first_of("[]", 1);
            tokens.push_back(word.substr(0, size));
            // size is npos when no bracket follows; min turns that into the rest of the word,
            // which ends the loop.
            word.remove_prefix(std::min(size, word.size()));
        }
    }
    auto& notes = voice.notes;
    auto tooMany = [&] {
        reader.error(line.number, "voice \"" + voice.name + "\" has more than " +
                                      std::to_string(maxNotesPerVoice) + " notes");
    };
    // A stack of the groups still open, innermost last. It holds indices rather than iterators,
    // because the note list may reallocate as it grows.
    std::vector<std::size_t> groupStarts;
    for (auto token : tokens) {
        const std::string text(token);
        if (token == "[") {
            groupStarts.push_back(notes.size());
            continue;
        }
        if (token[0] == ']') {
            int times = 0;
            // Skips "]x", so "]x3" leaves "3". The min covers a bare "]", where substr(2) would
            // throw.
            auto digits = token.substr(std::min<std::size_t>(2, token.size()));
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), times);
            // The end check refuses trailing characters, so "]x2a" is an error and not a repeat of
            // 2.
            if (token.size() < 3 || token[1] != 'x' || ec != std::errc() ||
                end != digits.data() + digits.size() || times < 1 || times > maxRepeat) {
                reader.error(line.number, "bad repeat \"" + text + "\" (expected ]xN with N from 1 to 99)");
                // Going on with 1 still closes the group, so one bad count does not also produce a
                // message about an unclosed bracket.
                times = 1;
            }
            if (groupStarts.empty()) {
                reader.error(line.number, "\"" + text + "\" has no \"[\" before it on this line");
                continue;
            }
            std::size_t start = groupStarts.back(), count = notes.size() - start;
            groupStarts.pop_back();
            // Checked before the list grows, because nesting multiplies: three nested ]x99 groups
            // around one note would ask for 970299 notes. times is at least 1 here, so the product
            // is never negative.
            if (notes.size() + count * (times - 1) > maxNotesPerVoice) {
                tooMany();
                return;
            }
            for (int k = 1; k < times; ++k)
                notes.insert(notes.end(), notes.begin() + static_cast<std::ptrdiff_t>(start),
                             notes.begin() + static_cast<std::ptrdiff_t>(start + count));
            continue;
        }
        Note note;
        auto rest = token;
        // No note name starts with r, so the first letter settles it. A rest goes through the same
        // length code as a note, so "r/8" also sets the length for what follows.
        bool isRest = (rest[0] == 'r' || rest[0] == 'R');
        if (isRest)
            rest.remove_prefix(1);
        else if (!readPitchName(rest, note.frequency)) {
            reader.error(line.number, "bad note \"" + text +
                                          "\" (expected a note such as C4, F#3 or Bb5, or r for a rest)");
            continue;
        }
        // In "C4/8 E4" the E4 has no length of its own and takes the 1/8 from C4.
        note.length = carriedLength;
        if (!rest.empty()) {
            int division = 0;
            auto digits = rest.substr(1);
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), division);
            // What the number did not use. Only nothing or a single dot is accepted, so "/4x" and
            // "/4.." are errors.
            std::string_view tail(end, static_cast<std::size_t>(digits.data() + digits.size() - end));
            if (rest[0] != '/' || ec != std::errc() || division < 1 || division > maxNoteDivision ||
                !(tail.empty() || tail == ".")) {
                reader.error(line.number, "bad length in \"" + text +
                                              "\" (expected /1 to /64, optionally dotted as in /4.)");
                // The note is dropped and carriedLength is untouched, so the next note still takes
                // the last good length.
                continue;
            }
            // In whole notes: "/8" is 0.125 and "/4." is 1.5 / 4 = 0.375. The dot is carried over
            // with the length.
            note.length = (tail == "." ? 1.5 : 1.0) / division;
            carriedLength = note.length;
        }
        if (notes.size() >= maxNotesPerVoice) {
            tooMany();
            return;
        }
        notes.push_back(note);
    }
    // Groups cannot span lines, since the stack of open groups lasts for one call. The notes read
    // so far stay in the voice.
    if (!groupStarts.empty())
        reader.error(line.number, "\"[\" is not closed on this line");
}

// Instrument settings belong to the whole voice and are read only at rendering, so one written
// after the notes applies to them too. Several "notes" lines add up, and carriedLength lives in
// the caller so that a length passes from one line to the next.
void voiceSetting(Reader& reader, const Line& line, Voice& voice, double& carriedLength) {
    const auto& w = line.words;
    if (reader.instrumentSetting(line, voice.instrument))
        return;
    if (w[0] == "pan") {
        if (reader.valueCount(line, 1, 1, "one number, e.g. \"pan -0.5\""))
            reader.number(line, w[1], "pan", panRange, voice.pan);
    } else if (w[0] == "notes") {
        // There is no upper count here; readNotes() enforces maxNotesPerVoice, which also covers
        // notes added by repeats.
        if (reader.valueCount(line, 1, std::numeric_limits<std::size_t>::max(),
                              "one or more notes, e.g. \"notes C4/8 E4 G4/4\""))
            readNotes(reader, line, voice, carriedLength);
    } else {
        reader.error(line.number, "unknown setting \"" + line.keyword() + "\" in voice \"" + voice.name +
                                      "\" (expected wave, duty, envelope, volume, vibrato, pan or notes)");
    }
}

// Picks the message for a setting written before any block. The list has to match the keywords in
// instrumentSetting(), or a misplaced setting is called an unknown keyword.
bool isInstrumentKeyword(std::string_view word) {
    return word == "wave" || word == "duty" || word == "volume" || word == "envelope" || word == "vibrato";
}

// The name on a block's first line ("sound coin"), or empty after reporting what is wrong.
std::string blockName(Reader& reader, const Line& line) {
    // Words are split before this and are not empty, so an empty result can only mean an error
    // that has been reported.
    if (line.words.size() == 2)
        return std::string(line.words[1]);
    reader.error(line.number, line.keyword() + " takes one name, e.g. \"" + line.keyword() +
                                  (line.keyword() == "sound" ? " coin\"" : " lead\""));
    return {};
}

// ---- Rendering ---------------------------------------------------------------------------------

constexpr int sineTableSize = 1024;

// sin(2 pi phase) for phase in 0..1, from a table: much faster than std::sin and just as deterministic.
float sineAt(double phase) {
    // Built once, on first use. The extra entry at the end repeats the start of the cycle, so that
    // table[i + 1] exists for the last step, i = 1023.
    static const auto table = [] {
        std::array<float, sineTableSize + 1> values{};
        for (int i = 0; i <= sineTableSize; ++i)
            values[i] = static_cast<float>(std::sin(2 * std::numbers::pi * i / sineTableSize));
        return values;
    }();
    // Interpolates between neighbours: phase 0.1 gives x = 102.4, which is entry 102 plus 0.4 of
    // the way to entry 103. The phase must stay below 1, because exactly 1 would read past the
    // table; both callers wrap theirs first.
    double x = phase * sineTableSize;
    auto i = static_cast<int>(x);
    auto t = static_cast<float>(x - i);
    return table[i] + (table[i + 1] - table[i]) * t;
}

// One waveform generator; it keeps its phase (and noise state) from one tone to the next.
class Oscillator {
public:
    explicit Oscillator(const Instrument& instrument) : wave_(instrument.wave), duty_(instrument.duty) {
        // Done in the body, when noise_ already has its seed; held_ is the value a noise tone
        // plays during its first cycle.
        held_ = nextNoise();
    }

    // The next sample, -1..1; step is the frequency divided by the sample rate.
    float next(double step) {
        float out = 0;
        switch (wave_) {
        case Wave::square:
            // A duty of 0.25 is high for the first quarter of the cycle and low for the rest.
            out = phase_ < duty_ ? 1.0f : -1.0f;
            break;
        case Wave::triangle:
            // Rises from -1 at phase 0 to 1 at phase 0.5 and falls back: 0.25 and 0.75 both give
            // 0.
            out = static_cast<float>(phase_ < 0.5 ? 4 * phase_ - 1 : 3 - 4 * phase_);
            break;
        case Wave::saw:
            out = static_cast<float>(2 * phase_ - 1);
            break;
        case Wave::sine:
            out = sineAt(phase_);
            break;
        case Wave::noise:
            // Noise holds one random value per cycle, so the frequency sets how often it changes:
            // at 441 Hz, a new value about every 100 samples.
            out = held_;
            break;
        }
        phase_ += step;
        if (phase_ >= 1) {
            // One step can span several cycles: 20000 Hz raised by 48 semitones is 320000 Hz,
            // about 7.26 cycles per sample. Then floor removes all the whole cycles; the usual
            // case avoids that call with a plain subtraction.
            phase_ -= phase_ < 2 ? 1 : std::floor(phase_);
            held_ = nextNoise();
        }
        return out;
    }

private:
    // xorshift32 from a fixed seed, so noise is the same on every run.
    float nextNoise() {
        // The state must never be 0, which these shifts would leave at 0 for good. A seed other
        // than 0 cannot reach it.
        noise_ ^= noise_ << 13;
        noise_ ^= noise_ >> 17;
        noise_ ^= noise_ << 5;
        // Twice 2147483647.5 is the largest 32-bit value, so the state maps onto -1..1.
        return static_cast<float>(noise_ / 2147483647.5 - 1);
    }

    Wave wave_;
    double duty_;
    // Stays at or above 0 and below 1 between calls, as sineAt() requires.
    double phase_ = 0;
    std::uint32_t noise_ = 0x2545F491u;
    float held_ = 0;
};

// An envelope over one tone of a known length, with its divisions done once.
class EnvelopeCurve {
public:
    // A stage of zero length gets rate 0 instead of a division by zero. The decay rate is the fall
    // per second from full level to sustain: with decay 0.1 and sustain 0.6 it is 4.
    EnvelopeCurve(const Envelope& e, float length)
        : e_(e), length_(length), attackRate_(e.attack > 0 ? 1 / e.attack : 0),
          decayRate_(e.decay > 0 ? (1 - e.sustain) / e.decay : 0),
          releaseRate_(e.release > 0 ? 1 / e.release : 0) {}

    // The level 0..1 at t seconds into the tone.
    float at(float t) const {
        // Sustain applies once attack and decay are over. With attack 0.01, decay 0.1 and sustain
        // 0.6, the level at 0.06 seconds is 1 - 0.05 * 4 = 0.8.
        float level = e_.sustain;
        if (t < e_.attack)
            level = t * attackRate_;
        else if (t < e_.attack + e_.decay)
            level = 1 - (t - e_.attack) * decayRate_;
        // The release lies inside the tone and does not lengthen it. It scales whatever level the
        // other stages give: in a tone of 0.5 seconds with release 0.2, the factor at 0.4 seconds
        // is 0.1 * 5 = 0.5. A tone shorter than its release never reaches full level.
        float left = length_ - t;
        if (left < e_.release)
            level *= std::max(0.0f, left * releaseRate_);
        return level;
    }

private:
    Envelope e_;
    float length_, attackRate_, decayRate_, releaseRate_;
};

Instrument sanitized(Instrument in) {
    // The unsigned cast makes negative values large, so one comparison catches both sides. A wave
    // numbered above noise would also be played as square.
    if (static_cast<unsigned>(in.wave) > static_cast<unsigned>(Wave::noise))
        in.wave = Wave::square;
    in.duty = clampTo(in.duty, dutyRange);
    in.volume = clampTo(in.volume, levelRange);
    in.envelope.attack = clampTo(in.envelope.attack, envelopeRange);
    in.envelope.decay = clampTo(in.envelope.decay, envelopeRange);
    in.envelope.sustain = clampTo(in.envelope.sustain, levelRange);
    in.envelope.release = clampTo(in.envelope.release, envelopeRange);
    in.vibratoRate = clampTo(in.vibratoRate, vibratoRateRange);
    in.vibratoDepth = clampTo(in.vibratoDepth, vibratoDepthRange);
    return in;
}

// Rounds half away from zero; inline, unlike std::lrint on a baseline x86-64 build.
long roundToInt(float value) {
    // The cast cuts towards zero, so adding half with the value's own sign takes 2.5 to 3 and -2.5
    // to -3.
    return static_cast<long>(value + std::copysign(0.5f, value));
}

// Takes a long so that a sum of two samples can pass the 16-bit range before it is clamped instead
// of wrapping round to the other sign.
std::int16_t saturate(long value) {
    return static_cast<std::int16_t>(std::clamp<long>(value, std::numeric_limits<std::int16_t>::min(),
                                                      std::numeric_limits<std::int16_t>::max()));
}

// Adds one tone (already sanitized) over `frames` interleaved stereo frames at out, the left and right
// channels scaled by the given gains.
void addTone(std::int16_t* out, std::size_t frames, const EffectDesc& tone, Oscillator& oscillator,
             float left, float right) {
    const Instrument& in = tone.instrument;
    const double secondsPerFrame = 1.0 / synthSampleRate;
    // The envelope is fitted to the frames actually written, so its release ends with the tone.
    const EnvelopeCurve envelope(in.envelope, static_cast<float>(frames * secondsPerFrame));
    // Pitch as oscillator cycles per frame; a slide multiplies it by the same factor every frame.
    double step = tone.startFrequency * secondsPerFrame;
    // There are frames - 1 steps between the first and last frame: 440 to 880 over 3 frames
    // multiplies by about 1.414 and plays 440, 622, 880. A single frame would divide by zero, so
    // it gets no slide.
    const double slide = frames > 1 ? std::pow(static_cast<double>(tone.endFrequency) / tone.startFrequency,
                                               1.0 / static_cast<double>(frames - 1))
                                    : 1;
    // Offsets become frequency factors once, outside the loop: 12 semitones give 2. The list stays
    // empty when the step is 0, and that is what turns the arpeggio off below.
    std::vector<double> arpeggio;
    if (tone.arpeggioStep > 0)
        for (float offset : tone.arpeggio)
            arpeggio.push_back(std::exp2(offset / 12.0));
    // 0.05 seconds is 2205 frames. At least 1 is needed, because the counter is raised before it
    // is compared and would not meet 0.
    const auto framesPerStep =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(tone.arpeggioStep * synthSampleRate)));
    std::size_t arpeggioIndex = 0, framesInStep = 0;
    // Vibrato changes slowly, so its factor is worked out every few frames, not every frame.
    constexpr std::size_t vibratoFrames = 32;
    // The part of a vibrato cycle covered by one block of 32 frames: 6 Hz gives about 0.0044.
    const double vibratoStep = in.vibratoRate * secondsPerFrame * vibratoFrames;
    double vibratoPhase = 0, vibrato = 1;
    // Oscillator and envelope stay within -1..1, so 32767 puts full volume at the top of the
    // 16-bit range.
    const float leftScale = in.volume * left * 32767, rightScale = in.volume * right * 32767;
    for (std::size_t i = 0; i < frames; ++i) {
        // step carries only the slide. Vibrato and arpeggio are multiplied into f afresh each
        // frame, so they never build up in step.
        double f = step * vibrato;
        if (!arpeggio.empty()) {
            f *= arpeggio[arpeggioIndex];
            // The current offset is used before the counter moves on, so the first offset lasts a
            // full step; after the last one the list starts again.
            if (++framesInStep == framesPerStep) {
                framesInStep = 0;
                arpeggioIndex = (arpeggioIndex + 1) % arpeggio.size();
            }
        }
        // Runs on the last frame of each block, for the block that follows, so the first 32 frames
        // play without vibrato.
        if (in.vibratoDepth > 0 && i % vibratoFrames == vibratoFrames - 1) {
            vibratoPhase += vibratoStep;
            // One subtraction is enough: at the top rate of 50 Hz a block adds only about 0.036 of
            // a cycle.
            vibratoPhase -= vibratoPhase >= 1 ? 1 : 0;
            // The pitch swings evenly in semitones: a depth of 12 moves the factor between 0.5 and
            // 2.
            vibrato = std::exp2(in.vibratoDepth / 12.0 * sineAt(vibratoPhase));
        }
        float sample = oscillator.next(f) * envelope.at(static_cast<float>(i * secondsPerFrame));
        // Adds to what earlier voices left there, so the buffer must start at zero. The sum is
        // clamped after each tone.
        out[2 * i] = saturate(out[2 * i] + roundToInt(sample * leftScale));
        out[2 * i + 1] = saturate(out[2 * i + 1] + roundToInt(sample * rightScale));
        // Comes last so that frame 0 plays the start frequency unchanged.
        step *= slide;
    }
}

// A note's length in whole notes; 0 for one that cannot be played.
double playableLength(const Note& note) {
    // Such a length counts as 0, so it can neither move later notes backwards nor turn the total
    // into NaN.
    return std::isfinite(note.length) && note.length > 0 ? note.length : 0;
}

// Voices all start together, so the piece lasts as long as its longest one, rests included.
double longestVoice(const MusicDesc& music) {
    double longest = 0;
    for (const auto& voice : music.voices) {
        double total = 0;
        for (const auto& note : voice.notes)
            total += playableLength(note);
        longest = std::max(longest, total);
    }
    return longest;
}

double secondsPerWhole(float tempo) {
    // A whole note is four beats, so 4 * 60 = 240 seconds at one beat per minute: tempo 120 gives
    // 2 seconds. The clamp keeps a tempo of 0 from dividing by zero.
    return 240.0 / clampTo(tempo, tempoRange);
}

// Low byte first, as WAV requires whatever the host's byte order. Bits above the 16th are dropped
// by the casts.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFFu);
    put16(out, value >> 16);
}

} // namespace

double Pcm::seconds() const {
    // Checked first because both values are divisors below.
    if (sampleRate <= 0 || channels <= 0)
        return 0;
    // The inner division is on integers, so a last incomplete frame does not count.
    return static_cast<double>(samples.size() / channels) / sampleRate;
}

double MusicDesc::seconds() const {
    return longestVoice(*this) * secondsPerWhole(tempo);
}

std::vector<NamedSound> parseEffects(std::string_view text, const std::string& fileName,
                                     std::vector<std::string>& errors) {
    Reader reader(fileName, errors);
    std::vector<NamedSound> sounds;
    std::map<std::string, int> definedOn;
    NamedSound skipped; // receives the settings of a sound that is not kept
    // Points at the newest entry of sounds or at skipped. Growing the vector may move its entries,
    // but current is set again by the same statement, so it never dangles.
    NamedSound* current = nullptr;
    reader.forEachLine(text, [&](const Line& line) {
        if (line.words[0] == "sound") {
            auto name = blockName(reader, line);
            // An empty name is entered as well. That keeps definedOn from being empty after a
            // faulty "sound" line, so the check at the end does not claim the file has no sounds.
            auto [first, added] = definedOn.emplace(name, line.number);
            if (!name.empty() && !added)
                reader.error(line.number, "sound \"" + name + "\" is defined twice (first on line " +
                                              std::to_string(first->second) + ")");
            if (name.empty() || !added) {
                // The settings of a nameless or repeated sound are still read, so their errors are
                // reported, but they cannot alter the sound defined first.
                skipped = NamedSound{name, {}};
                current = &skipped;
            } else {
                current = &sounds.emplace_back(NamedSound{name, {}});
            }
        } else if (current) {
            effectSetting(reader, line, current->name, current->effect);
        } else if (isInstrumentKeyword(line.words[0]) || line.words[0] == "pitch" ||
                   line.words[0] == "duration" || line.words[0] == "arpeggio") {
            reader.error(line.number, line.keyword() + " must come after a \"sound NAME\" line");
        } else {
            reader.error(line.number, "unknown keyword \"" + line.keyword() + "\" (expected sound NAME)");
        }
    });
    if (sounds.empty() && definedOn.empty())
        reader.fileError("no sounds in the file; start one with \"sound NAME\"");
    return sounds;
}

MusicDesc parseMusic(std::string_view text, const std::string& fileName, std::vector<std::string>& errors) {
    Reader reader(fileName, errors);
    MusicDesc music;
    std::map<std::string, int> definedOn;
    std::vector<int> voiceLines; // the line each kept voice starts on
    Voice skipped;
    Voice* current = nullptr;
    // Notes are quarters until a voice gives a length.
    double carriedLength = 0.25;
    int tempoLine = 0;
    reader.forEachLine(text, [&](const Line& line) {
        if (line.words[0] == "tempo") {
            if (tempoLine != 0) {
                reader.error(line.number,
                             "tempo is set twice (first on line " + std::to_string(tempoLine) + ")");
            } else if (reader.valueCount(line, 1, 1, "one number of beats per minute, e.g. \"tempo 120\"")) {
                // Marked before the number is checked, so after a bad value a second tempo line is
                // still reported as a repeat. 0 means that no tempo line has been taken yet.
                tempoLine = line.number;
                reader.number(line, line.words[1], "tempo", tempoRange, music.tempo);
            }
        } else if (line.words[0] == "voice") {
            auto name = blockName(reader, line);
            auto [first, added] = definedOn.emplace(name, line.number);
            if (!name.empty() && !added)
                reader.error(line.number, "voice \"" + name + "\" is defined twice (first on line " +
                                              std::to_string(first->second) + ")");
            // Each voice starts from a quarter note again, so its lengths do not depend on the
            // voice written above it.
            carriedLength = 0.25;
            if (name.empty() || !added) {
                // Emptied for each skipped voice, so notes from an earlier one do not count
                // towards this one's limit.
                skipped = Voice{};
                skipped.name = name;
                current = &skipped;
            } else {
                current = &music.voices.emplace_back();
                current->name = name;
                // Added to in step with music.voices, so the same index finds a voice and its
                // line.
                voiceLines.push_back(line.number);
            }
        } else if (current) {
            voiceSetting(reader, line, *current, carriedLength);
        } else if (isInstrumentKeyword(line.words[0]) || line.words[0] == "pan" || line.words[0] == "notes") {
            reader.error(line.number, line.keyword() + " must come after a \"voice NAME\" line");
        } else {
            reader.error(line.number,
                         "unknown keyword \"" + line.keyword() + "\" (expected tempo or voice NAME)");
        }
    });
    if (music.voices.empty() && definedOn.empty())
        reader.fileError("no voices in the file; start one with \"voice NAME\"");
    // Worked out after all lines are read, so a tempo line may stand anywhere, even below the
    // voices. At tempo 120 a whole note lasts 2 seconds and the limit is maxMusicSeconds / 2 whole
    // notes.
    const double wholeLimit = maxMusicSeconds / secondsPerWhole(music.tempo);
    for (std::size_t v = 0; v < music.voices.size(); ++v) {
        auto& voice = music.voices[v];
        if (voice.notes.empty())
            reader.error(voiceLines[v], "voice \"" + voice.name + "\" has no notes");
        double total = 0, kept = 0;
        std::size_t keptNotes = 0;
        for (const auto& note : voice.notes) {
            total += note.length;
            // Parsed lengths are positive, so once total passes the limit it stays past it and the
            // kept notes are an unbroken run from the start. The 1e-9 forgives rounding in the
            // sum. total goes on growing so that the message can give the full length.
            if (total <= wholeLimit + 1e-9) {
                kept = total;
                ++keptNotes;
            }
        }
        if (keptNotes < voice.notes.size()) {
            reader.error(voiceLines[v], "voice \"" + voice.name + "\" is " +
                                            format(std::round(total * secondsPerWhole(music.tempo))) +
                                            " seconds long; the limit is " + format(maxMusicSeconds) +
                                            " seconds, so the notes after " +
                                            format(std::round(kept * secondsPerWhole(music.tempo))) +
                                            " seconds are cut");
            voice.notes.resize(keptNotes);
        }
    }
    return music;
}

Pcm renderEffect(const EffectDesc& effect) {
    EffectDesc tone = effect;
    tone.instrument = sanitized(effect.instrument);
    tone.startFrequency = clampTo(effect.startFrequency, frequencyRange);
    tone.endFrequency = clampTo(effect.endFrequency, frequencyRange);
    // Step 0 means no arpeggio and has to stay 0; clamping it would raise it to 0.005 and switch
    // the arpeggio on.
    tone.arpeggioStep = std::isfinite(effect.arpeggioStep) && effect.arpeggioStep > 0
                            ? clampTo(effect.arpeggioStep, arpeggioStepRange)
                            : 0;
    // A non-finite offset becomes 0, the unchanged pitch, where clampTo() alone would give -48,
    // four octaves down.
    for (auto& offset : tone.arpeggio)
        offset = std::isfinite(offset) ? clampTo(offset, semitoneRange) : 0;
    // The low bound is 0 and not effectRange.lo, so an effect without length renders to no samples
    // instead of a short click.
    const float seconds =
        std::isfinite(effect.seconds) ? std::clamp(effect.seconds, 0.0f, effectRange.hi) : 0;

    Pcm pcm;
    // 0.3 seconds is 13230 frames, and each takes two samples.
    const auto frames = static_cast<std::size_t>(std::lround(seconds * synthSampleRate));
    pcm.samples.assign(frames * 2, 0);
    Oscillator oscillator(tone.instrument);
    addTone(pcm.samples.data(), frames, tone, oscillator, 1, 1);
    return pcm;
}

Pcm renderMusic(const MusicDesc& music) {
    // At tempo 120 this is 88200 frames, so a quarter note takes 22050.
    const double framesPerWhole = synthSampleRate * secondsPerWhole(music.tempo);
    const double maxFrames = maxMusicSeconds * synthSampleRate;
    // Frame index at a position in whole notes; positions are summed exactly, so no drift builds up.
    auto frameAt = [&](double whole) {
        // The cap comes before the conversion to an integer, so a huge position cannot overflow
        // it; it also bounds the buffer.
        return static_cast<std::size_t>(std::llround(std::min(whole * framesPerWhole, maxFrames)));
    };

    Pcm pcm;
    const std::size_t frames = frameAt(longestVoice(music));
    pcm.samples.assign(frames * 2, 0);
    float totalVolume = 0;
    for (const auto& voice : music.voices)
        totalVolume += sanitized(voice.instrument).volume;
    // Scales down only when the volumes add up to more than 1: 1, 0.5 and 0.5 make 2 and give 0.5,
    // so even peaks that coincide fit the range. Quieter pieces are not raised.
    const float gain = totalVolume > 1 ? 1 / totalVolume : 1;

    for (const auto& voice : music.voices) {
        EffectDesc tone;
        tone.instrument = sanitized(voice.instrument);
        const float pan = clampTo(voice.pan, panRange);
        // Panning lowers the far side and leaves the near one: 0.5 gives left 0.5 and right 1, and
        // the centre keeps both at 1.
        const float left = std::min(1.0f, 1 - pan) * gain, right = std::min(1.0f, 1 + pan) * gain;
        // One oscillator per voice, so its phase and noise carry on from note to note.
        Oscillator oscillator(tone.instrument);
        double position = 0;
        for (const auto& note : voice.notes) {
            const std::size_t start = frameAt(position);
            // Advanced before the tests below, so rests and skipped notes still take their time.
            // Both ends come from summed positions, so each note starts on the frame where the one
            // before it ended.
            position += playableLength(note);
            const std::size_t end = frameAt(position);
            if (start >= frames)
                break;
            // Skips rests, whose frequency is not above 0, and notes too short to cover a frame.
            // The negated test catches NaN as well.
            if (!(note.frequency > 0) || end == start)
                continue;
            // Equal start and end frequencies make the slide factor 1.
            tone.startFrequency = tone.endFrequency = clampTo(note.frequency, frequencyRange);
            addTone(pcm.samples.data() + 2 * start, end - start, tone, oscillator, left, right);
        }
    }
    return pcm;
}

std::vector<std::uint8_t> toWav(const Pcm& pcm) {
    // At least 1, since channels is a divisor below.
    const auto channels = static_cast<std::uint32_t>(std::max(1, pcm.channels));
    const auto rate = static_cast<std::uint32_t>(std::max(1, pcm.sampleRate));
    // Whole frames only, and no more than a RIFF size field can count.
    const std::size_t maxFrames = (std::numeric_limits<std::uint32_t>::max() - 36) / (2 * channels);
    // The integer division drops an incomplete last frame.
    const std::size_t frames = std::min(pcm.samples.size() / channels, maxFrames);
    const auto dataBytes = static_cast<std::uint32_t>(frames * channels * 2);

    // Added as size_t, so on 64-bit systems the sum does not wrap when dataBytes is near the
    // 32-bit limit.
    const std::size_t size = 44 + std::size_t{dataBytes};
    std::vector<std::uint8_t> out;
    out.reserve(size);
    auto tag = [&](const char* fourCC) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(fourCC[i]));
    };
    tag("RIFF");
    // The RIFF size leaves out its own 8 bytes of tag and size: 44 - 8 = 36, plus the data.
    put32(out, 36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(out, 16); // size of the format block
    put16(out, 1);  // integer PCM
    put16(out, channels);
    put32(out, rate);
    // For 44100 Hz stereo this is 44100 * 2 * 2 = 176400.
    put32(out, rate * channels * 2); // bytes per second
    put16(out, channels * 2);        // bytes per frame
    put16(out, 16);                  // bits per sample
    tag("data");
    put32(out, dataBytes);
    // The 44 header bytes must all be written by now, because the samples are placed by index
    // after them.
    out.resize(size);
    for (std::size_t i = 0; i < frames * channels; ++i) {
        // The cast keeps the two's complement bits: -2 becomes 0xFFFE and is stored as FE FF.
        const auto sample = static_cast<std::uint16_t>(pcm.samples[i]);
        out[44 + 2 * i] = static_cast<std::uint8_t>(sample);
        out[45 + 2 * i] = static_cast<std::uint8_t>(sample >> 8);
    }
    return out;
}

} // namespace engine
