#pragma once

#include "engine/audio/Audio.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/core/Component.hpp"

#include <memory>

namespace engine {

// Plays one clip at a time: play, pause, stop, a position in seconds that scripts read and set, a
// volume, looping. The position runs on the engine's clock (see Audio), the same with or without a
// sound device. Without an Audio system in the world nothing plays and positions stand still.
//
// Putting another clip in `clip` stops the source and rewinds it (it reads as stopped at once).
// Deactivating the object or disabling the source pauses it, and reactivating resumes it; removing it
// stops its sound at once.
class AudioSource : public Component {
public:
    std::shared_ptr<const AudioClip> clip;
    bool playOnAwake = false; // play when first enabled (the clip must be set by then)
    bool loop = false;        // go on from the start at the end; may change while playing
    float volume = 1;         // 0..1; changes are heard from the end of the frame they are made in
    bool mute = false;        // silence without stopping: the position goes on

    // Plays from time(): 0 after stop, the end of the clip or a new clip; where pause or setTime left it
    // otherwise. Already playing, it changes nothing (rewind with setTime(0)), so setting a position and
    // then calling play() always plays from that position. Does nothing without a clip or while the
    // source is not active and enabled.
    void play();
    // Stops and rewinds to 0.
    void stop();
    // Stops where it is; play() goes on from there.
    void pause();
    // True while playing (false while paused, stopped or deactivated).
    bool isPlaying() const;
    // Position in the clip, seconds.
    double time() const;
    // Moves the position: negative values give 0; past the end a looping clip wraps round and a plain
    // one is at its end (it stops at the end of the frame). No effect without a clip.
    void setTime(double seconds);

    // The sound system's step: moves the position on by dt seconds while playing and applies changed
    // settings to the voice.
    void advance(double dt);

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onRemoved() override;

private:
    enum class State { stopped, playing, paused };
    // Catches up with a clip put in the field since the last call.
    void followClip();
    void startVoice();
    void stopVoice();
    Audio* audio() const;
    bool current() const { return clip == playingClip_; }

    std::shared_ptr<const AudioClip> playingClip_; // the clip that state_ and position_ are about
    State state_ = State::stopped;
    double position_ = 0; // seconds
    bool resumeOnEnable_ = false;
    bool awoken_ = false;
    Mixer::VoiceId voice_ = 0;
    float voiceGain_ = 0;
    bool voiceLoop_ = false;
};

} // namespace engine
