/*
 * Turns a content path into a playable clip and hands out its samples. loadAsset() looks in the
 * cache, then reads and parses the file, and stores a clip only once everything has succeeded, so
 * a failed path is tried again next time. An effect is rendered at load and its samples kept; a
 * piece keeps just its description, and samples() renders it on demand behind a weak pointer
 * guarded by the mutex.
 */
#include "engine/audio/AudioClip.hpp"

#include "engine/scene/Assets.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace engine {

namespace {

// The first problem, and how many more there are, so a broken file reads as one line.
std::string firstOf(const std::vector<std::string>& errors) {
    // Needs at least one error: front() of an empty list is undefined.
    std::string text = errors.front();
    if (errors.size() > 1)
        text += " (and " + std::to_string(errors.size() - 1) + " more)";
    return text;
}

} // namespace

AudioClip::AudioClip(std::string name, Pcm pcm) : name_(std::move(name)) {
    if (pcm.sampleRate != synthSampleRate || pcm.channels != 2)
        throw std::invalid_argument("audio clip \"" + name_ + "\" must be 44100 Hz stereo");
    // Two samples make one frame, so 88200 samples last 1 second. This has to come before the next
    // line moves the samples out of pcm.
    length_ = static_cast<double>(pcm.samples.size() / 2) / synthSampleRate;
    kept_ = std::make_shared<const Pcm>(std::move(pcm));
}

// length_ is declared after piece_, so it is computed from the stored piece and not from the
// moved-from parameter.
AudioClip::AudioClip(std::string name, MusicDesc piece)
    : name_(std::move(name)), piece_(std::move(piece)), length_(piece_->seconds()) {}

std::shared_ptr<const Pcm> AudioClip::samples() const {
    if (!piece_)
        return kept_;
    std::lock_guard lock(mutex_);
    // Rendering happens under the lock, so callers arriving together share one rendering instead
    // of each making their own.
    auto pcm = rendered_.lock();
    if (!pcm) {
        pcm = std::make_shared<const Pcm>(renderMusic(*piece_));
        rendered_ = pcm;
    }
    return pcm;
}

std::shared_ptr<const AudioClip> AudioClip::loadAsset(Assets& assets, const std::string& path,
                                                      std::string& error) {
    if (auto clip = assets.cached<AudioClip>(path))
        return clip;
    // Without a '#', hash is npos and substr(0, npos) takes the whole path.
    const auto hash = path.find('#');
    const std::string file = path.substr(0, hash);
    const std::string effectName = hash == std::string::npos ? "" : path.substr(hash + 1);
    const std::string extension = std::filesystem::path(file).extension().string();
    const bool effect = extension == ".sfx" && !effectName.empty();
    const bool music = extension == ".music" && hash == std::string::npos;
    if (!effect && !music) {
        error = "audio clip \"" + path + "\" should be \"Audio/FILE.sfx#NAME\" or \"Audio/FILE.music\"";
        return nullptr;
    }
    const auto full = assets.resolve(file, error);
    if (full.empty())
        return nullptr;
    // Some platforms let a stream open a directory, hence the second test; the error_code overload
    // reports failure without throwing.
    std::error_code noThrow;
    std::ifstream in(full, std::ios::binary);
    if (!in || !std::filesystem::is_regular_file(full, noThrow)) {
        error = "no audio file \"" + file + "\"";
        return nullptr;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::vector<std::string> errors;
    Pcm pcm;
    std::string name;
    if (effect) {
        const auto sounds = parseEffects(text, file, errors);
        // One bad line anywhere in the file refuses the clip, even when it belongs to another
        // sound.
        if (!errors.empty()) {
            error = firstOf(errors);
            return nullptr;
        }
        std::string known;
        for (const NamedSound& sound : sounds) {
            if (sound.name == effectName) {
                pcm = renderEffect(sound.effect);
                name = effectName;
                break;
            }
            known += (known.empty() ? "" : ", ") + sound.name;
        }
        if (name.empty()) {
            error = "no sound \"" + effectName + "\" in " + file +
                    " (it has: " + (known.empty() ? "none" : known) + ")";
            return nullptr;
        }
    } else {
        const MusicDesc piece = parseMusic(text, file, errors);
        if (!errors.empty()) {
            error = firstOf(errors);
            return nullptr;
        }
        if (!(piece.seconds() > 0)) {
            error = "audio clip \"" + path + "\" renders no sound";
            return nullptr;
        }
        auto clip = std::make_shared<const AudioClip>(std::filesystem::path(file).stem().string(), piece);
        assets.store<AudioClip>(path, clip);
        return clip;
    }
    if (pcm.samples.empty()) {
        error = "audio clip \"" + path + "\" renders no sound";
        return nullptr;
    }
    auto clip = std::make_shared<const AudioClip>(std::move(name), std::move(pcm));
    assets.store<AudioClip>(path, clip);
    return clip;
}

} // namespace engine
