#pragma once

#include "engine/audio/Synth.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace engine {

class Assets;

// A sound ready to play: 44.1 kHz stereo samples and a name. Loaded by path and cached:
// "Audio/FILE.sfx#NAME" is the effect NAME of an effects file, rendered at once and kept;
// "Audio/FILE.music" a whole piece (named after the file, without its extension), rendered when it
// plays and freed when nothing plays it any more, because a scene names many pieces and plays few
// (a minute of music is 10 MB of samples).
class AudioClip {
public:
    // Takes rendered samples; throws std::invalid_argument unless they are 44.1 kHz stereo (the
    // synthesiser's format, which the mixer plays without conversion).
    AudioClip(std::string name, Pcm pcm);
    // A piece, rendered whenever it starts playing with no rendering alive.
    AudioClip(std::string name, MusicDesc piece);

    // The effect's name, or the music file's stem: what scripts compare to tell clips apart.
    const std::string& name() const { return name_; }
    // Length in seconds.
    double length() const { return length_; }
    // The samples to play. A piece's are shared while anyone holds them and rendered anew when no
    // one does, so holding the clip costs no samples; the mixer takes them before a voice starts, on
    // the main thread, so the audio thread never renders.
    std::shared_ptr<const Pcm> samples() const;

    // The clip at a content path (an effect rendered now, a piece when it plays); null with `error` set when
    // the path is malformed, the file is missing or has errors, or the effect is not in it.
    static std::shared_ptr<const AudioClip> loadAsset(Assets& assets, const std::string& path,
                                                      std::string& error);

private:
    std::string name_;
    std::optional<MusicDesc> piece_;
    std::shared_ptr<const Pcm> kept_;           // the samples of a clip made from samples
    mutable std::mutex mutex_;                  // guards rendered_
    mutable std::weak_ptr<const Pcm> rendered_; // a piece's samples while voices hold them
    double length_ = 0;
};

} // namespace engine
