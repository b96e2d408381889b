/*
 * Keeps a source's state and position on the engine's clock and mirrors them in at most one mixer
 * voice. The public calls that change state run followClip() first, so a swapped clip resets the
 * source before anything else; the const getters just compare the clips. The voice counts its own
 * frames, so advance() only moves the position and passes on changed settings, while setTime() has
 * to start a new voice.
 */
#include "engine/audio/AudioSource.hpp"

#include "engine/scene/Registry.hpp"

#include <cmath>

namespace engine {

ENGINE_REGISTER(AudioSource) {
    t.field("clip", &AudioSource::clip);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.field("loop", &AudioSource::loop);
    t.field("volume", &AudioSource::volume);
    t.field("mute", &AudioSource::mute);
    t.operation("play", &AudioSource::play);
    t.operation("stop", &AudioSource::stop);
    t.operation("pause", &AudioSource::pause);
}

void AudioSource::play() {
    followClip();
    if (!clip || !activeAndEnabled() || state_ == State::playing)
        return;
    state_ = State::playing;
    resumeOnEnable_ = false;
    startVoice();
}

void AudioSource::stop() {
    followClip();
    state_ = State::stopped;
    position_ = 0;
    resumeOnEnable_ = false;
    stopVoice();
}

void AudioSource::pause() {
    followClip();
    // Cleared even when already paused, so pause() on a deactivated source keeps it from resuming
    // when enabled.
    resumeOnEnable_ = false;
    if (state_ != State::playing)
        return;
    state_ = State::paused;
    stopVoice();
}

bool AudioSource::isPlaying() const {
    return current() && state_ == State::playing;
}

double AudioSource::time() const {
    return current() ? position_ : 0;
}

void AudioSource::setTime(double seconds) {
    followClip();
    if (!clip)
        return;
    const double length = clip->length();
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // In a clip of 2 seconds, 5 becomes 1 when looping and 2 otherwise.
    if (seconds + clipEndTolerance >= length)
        seconds = loop && length > 0 ? std::fmod(seconds, length) : length;
    position_ = seconds;
    if (state_ == State::playing)
        startVoice();
}

void AudioSource::advance(double dt) {
    followClip();
    if (state_ != State::playing)
        return;
    const double length = clip->length();
    position_ += dt;
    if (position_ + clipEndTolerance >= length) {
        if (!loop || length <= 0) {
            stop();
            return;
        }
        position_ = std::fmod(position_, length);
        // The remainder may land just short of the end: 1.9999999999 of 2 seconds becomes 0.
        if (position_ + clipEndTolerance >= length)
            position_ = 0;
    }
    Audio* sound = audio();
    if (!sound)
        return;
    const float gain = mute ? 0.0f : volumeGain(volume);
    // Only changes are sent, because each setter takes the lock the audio thread also needs.
    if (gain != voiceGain_)
        sound->mixer().setGain(voice_, voiceGain_ = gain);
    if (loop != voiceLoop_)
        sound->mixer().setLoop(voice_, voiceLoop_ = loop);
}

void AudioSource::onEnabled() {
    if (!awoken_) {
        awoken_ = true;
        if (playOnAwake)
            play();
    } else if (resumeOnEnable_ && current() && state_ == State::paused) {
        resumeOnEnable_ = false;
        state_ = State::playing;
        startVoice();
    }
}

void AudioSource::onDisabled() {
    if (!isPlaying())
        return;
    state_ = State::paused;
    resumeOnEnable_ = true;
    stopVoice();
}

void AudioSource::onRemoved() {
    stopVoice();
}

void AudioSource::followClip() {
    if (current())
        return;
    stopVoice();
    playingClip_ = clip;
    state_ = State::stopped;
    position_ = 0;
    resumeOnEnable_ = false;
}

void AudioSource::startVoice() {
    stopVoice();
    Audio* sound = audio();
    if (!sound)
        return;
    voiceGain_ = mute ? 0.0f : volumeGain(volume);
    voiceLoop_ = loop;
    // 0.5 seconds is frame 22050.
    const auto frame = static_cast<std::size_t>(position_ * synthSampleRate);
    voice_ = sound->mixer().start(*clip, frame, loop, voiceGain_);
}

void AudioSource::stopVoice() {
    if (voice_ == 0)
        return;
    if (Audio* sound = audio())
        sound->mixer().stop(voice_);
    // 0 stands for no voice; Mixer::start never returns it.
    voice_ = 0;
}

Audio* AudioSource::audio() const {
    return world().service<Audio>();
}

} // namespace engine
