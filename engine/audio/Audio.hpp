#pragma once

#include "engine/core/Math.hpp"
#include "engine/core/World.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class AudioClip;
struct Pcm;

// Summed frame times reach a clip's end within this many seconds of it: such a clip has played out.
inline constexpr double clipEndTolerance = 1e-9;

// A volume as a gain: clamped to 0..1, with anything not finite as 0.
float volumeGain(float volume);

// The software mix of every sound that plays: each playing source and one-shot is a voice reading its
// clip's samples from a frame onwards, and holding them while it may read them. SDL_mixer calls mix()
// on its audio thread; everything else is for the main thread. Voices leave only through collect() on
// the main thread, so the audio thread never frees samples.
class Mixer {
public:
    using VoiceId = std::uint32_t;

    // Starts a voice at a frame of the clip; a looping voice goes on from frame 0 after the last one,
    // a plain one ends there. gain is 0..1.
    VoiceId start(const AudioClip& clip, std::size_t frame, bool loop, float gain);
    // Silences a voice at once (unknown ids are ignored).
    void stop(VoiceId id);
    void setGain(VoiceId id, float gain);
    void setLoop(VoiceId id, bool loop);
    // Scales every voice, 0..1.
    void setMasterGain(float gain);
    // While paused the mix is silent and no voice moves on.
    void setPaused(bool paused);

    // Writes `frames` stereo frames (interleaved left, right) of the mix into out, overwriting it;
    // loud sums saturate at the 16-bit range.
    void mix(std::int16_t* out, int frames);
    // Forgets voices that ended or were stopped, letting go of their samples (a piece nothing else
    // plays is freed here).
    void collect();
    // Voices still sounding (not ended, not stopped).
    std::size_t voiceCount() const;

private:
    struct Voice {
        VoiceId id = 0;
        std::shared_ptr<const Pcm> samples;
        std::size_t frame = 0;
        bool loop = false;
        float gain = 1;
        bool done = false;
    };
    Voice* find(VoiceId id);

    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    float masterGain_ = 1;
    VoiceId lastId_ = 0;
    bool paused_ = false;
};

// How the sound system starts.
struct AudioOptions {
    // Never open a device; everything else works the same (tests of the silent path).
    bool silent = false;
};

// The sound system (a System and a service): opens the sound device through SDL2_mixer at 44.1 kHz
// stereo when it can, and otherwise runs silent, with every position and playing state exactly as
// with a device. Positions follow the engine's clock, not the device: each late frame moves every
// playing source and one-shot on by the unscaled time since the last late frame (sound is not slowed by
// the time scale), so runs with fixed frame times are repeatable with or without a sound card.
class Audio : public System {
public:
    explicit Audio(World& world, AudioOptions options = {});
    ~Audio() override;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // True when a sound device is open (false: silent).
    bool hasDevice() const { return device_; }

    // Plays a clip once at a volume 0..1; it is forgotten when it has played out. The position is
    // ignored: in a side view every sound plays centred, as loud wherever it happens.
    void playClipAtPoint(std::shared_ptr<const AudioClip> clip, Vec3 position, float volume = 1);
    // One-shots still playing.
    std::size_t oneShotCount() const { return oneShots_.size(); }

    // Scale of every sound, 0..1 (1 at start).
    float masterVolume() const { return masterVolume_; }
    void setMasterVolume(float volume);

    // Holds every sound where it is (a paused game): silent, and no position or one-shot moves on.
    void setPaused(bool paused);
    bool paused() const { return paused_; }

    // The mix; sources start and stop their voices here.
    Mixer& mixer() { return mixer_; }

    // Moves sources and one-shots on by the frame's unscaled time, ends the ones that played out and
    // forgets finished voices.
    void lateFrame() override;

private:
    struct OneShot {
        Mixer::VoiceId voice = 0;
        double remaining = 0; // seconds
    };
    void openDevice();

    World& world_;
    Mixer mixer_;
    std::vector<OneShot> oneShots_;
    float masterVolume_ = 1;
    double clock_ = 0; // the world's unscaled time at the last late frame
    bool device_ = false;
    bool paused_ = false;
};

} // namespace engine
