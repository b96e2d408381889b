#include "engine/audio/Audio.hpp"

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/Log.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr int deviceFramesPerBuffer = 1024; // about 23 ms of latency

// SDL_mixer has one music hook per process, so only one Audio at a time can own the device.
bool deviceTaken = false;

// SDL_mixer's music hook: our mix becomes its music stream, under which it would mix its own chunks.
void SDLCALL mixHook(void* mixer, Uint8* stream, int bytes) {
    static_cast<Mixer*>(mixer)->mix(reinterpret_cast<std::int16_t*>(stream), bytes / 4);
}

} // namespace

float volumeGain(float volume) {
    return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

// ---- Mixer -----------------------------------------------------------------------------------------

Mixer::VoiceId Mixer::start(const AudioClip& clip, std::size_t frame, bool loop, float gain) {
    auto samples = clip.samples(); // a piece renders here, on the main thread, never in mix()
    std::lock_guard lock(mutex_);
    if (++lastId_ == 0)
        ++lastId_;
    voices_.push_back({lastId_, std::move(samples), frame, loop, gain, false});
    return lastId_;
}

Mixer::Voice* Mixer::find(VoiceId id) {
    for (Voice& v : voices_)
        if (v.id == id)
            return &v;
    return nullptr;
}

void Mixer::stop(VoiceId id) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id))
        v->done = true;
}

void Mixer::setGain(VoiceId id, float gain) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id))
        v->gain = gain;
}

void Mixer::setLoop(VoiceId id, bool loop) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id))
        v->loop = loop;
}

void Mixer::setMasterGain(float gain) {
    std::lock_guard lock(mutex_);
    masterGain_ = gain;
}

void Mixer::setPaused(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

void Mixer::mix(std::int16_t* out, int frames) {
    // Sums go through a small float block on the stack: nothing is allocated on the audio thread.
    constexpr int blockFrames = 256;
    float sum[blockFrames * 2];
    std::lock_guard lock(mutex_);
    if (paused_) {
        std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, std::int16_t{0});
        return;
    }
    for (int first = 0; first < frames; first += blockFrames) {
        const int count = std::min(blockFrames, frames - first);
        std::fill(sum, sum + count * 2, 0.0f);
        for (Voice& v : voices_) {
            const auto& samples = v.samples->samples;
            const std::size_t total = samples.size() / 2;
            const float gain = v.gain * masterGain_;
            for (int i = 0; i < count && !v.done; ++i) {
                if (v.frame >= total) {
                    if (!v.loop || total == 0) {
                        v.done = true;
                        break;
                    }
                    v.frame = 0;
                }
                sum[i * 2] += samples[v.frame * 2] * gain;
                sum[i * 2 + 1] += samples[v.frame * 2 + 1] * gain;
                ++v.frame;
            }
        }
        for (int i = 0; i < count * 2; ++i)
            out[first * 2 + i] = static_cast<std::int16_t>(std::clamp(std::lrint(sum[i]), -32768L, 32767L));
    }
}

void Mixer::collect() {
    // Declared before the lock, so the samples are let go of after it is released: freeing megabytes
    // must not keep the audio thread waiting.
    std::vector<std::shared_ptr<const Pcm>> finished;
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.done)
            finished.push_back(std::move(v.samples));
    std::erase_if(voices_, [](const Voice& v) { return v.done; });
}

std::size_t Mixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.done; }));
}

// ---- Audio -----------------------------------------------------------------------------------------

Audio::Audio(World& world, AudioOptions options) : world_(world), clock_(world.time().unscaledTime) {
    if (!options.silent)
        openDevice();
    world_.setService<Audio>(this);
}

Audio::~Audio() {
    if (world_.service<Audio>() == this)
        world_.setService<Audio>(nullptr);
    if (device_) {
        Mix_HookMusic(nullptr, nullptr);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        deviceTaken = false;
    }
}

void Audio::openDevice() {
    if (deviceTaken) {
        log::warning("the sound device is already in use by another world; this one plays silently");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::warning("no sound (", SDL_GetError(), "); the game plays silently");
        return;
    }
    // No format changes allowed: SDL converts to the device, and the mix stays 44.1 kHz 16-bit stereo.
    if (Mix_OpenAudioDevice(synthSampleRate, AUDIO_S16SYS, 2, deviceFramesPerBuffer, nullptr, 0) != 0) {
        log::warning("no sound device (", Mix_GetError(), "); the game plays silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_HookMusic(&mixHook, &mixer_);
    deviceTaken = true;
    device_ = true;
    log::debug("sound on the \"", SDL_GetCurrentAudioDriver(), "\" driver");
}

void Audio::playClipAtPoint(std::shared_ptr<const AudioClip> clip, Vec3 position, float volume) {
    (void)position;
    if (!clip)
        return;
    const double length = clip->length();
    oneShots_.push_back({mixer_.start(*clip, 0, false, volumeGain(volume)), length});
}

void Audio::setMasterVolume(float volume) {
    masterVolume_ = volumeGain(volume);
    mixer_.setMasterGain(masterVolume_);
}

void Audio::setPaused(bool paused) {
    paused_ = paused;
    mixer_.setPaused(paused);
}

void Audio::lateFrame() {
    // Differences of the double-precision clock: hours of frames stay far inside one sample.
    const double dt = paused_ ? 0 : world_.time().unscaledTime - clock_;
    clock_ = world_.time().unscaledTime;
    for (AudioSource* source : world_.findAll<AudioSource>())
        source->advance(dt);
    std::erase_if(oneShots_, [&](OneShot& shot) {
        shot.remaining -= dt;
        if (shot.remaining > clipEndTolerance)
            return false;
        mixer_.stop(shot.voice);
        return true;
    });
    mixer_.collect();
}

} // namespace engine
