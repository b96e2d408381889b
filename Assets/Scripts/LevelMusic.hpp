#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class AudioClip;
class AudioSource;
} // namespace engine

// The scene's background music: on its first frame it picks a clip for the stage or scene from a
// fixed table and plays it on the audio source of its object. The clip's name and position are kept
// in the preference store, so a menu scene that plays the clip the last scene played goes on from
// where that one left it. The position is followed in memory every step and written when the scene
// ends, when the game is paused or quits, and before a continue-mode Play reads it. Stage scripts and props
// switch to story clips with the Play operations; the last world plays every clip in a random order.
class LevelMusic : public engine::Script {
public:
    using Clip = std::shared_ptr<const engine::AudioClip>;

    // Menu music, and the music of every scene the table does not name.
    Clip MainAudio;
    // Level select music.
    Clip LevelsMusic;
    Clip Level1_1, Level1_2, Level1_3;
    Clip Level2_1, Level2_2, Level2_3, Level2_4;
    Clip Level3_1, Level3_2, Level3_3;
    // Story clips: a plane arriving, a plane landing, the grandfather firing, Lina and Absi found.
    Clip PlanCome;
    Clip PlanLanding;
    Clip GrandFatherFire;
    Clip FindLina;
    Clip FindAbsi;
    // Music of the end scene.
    Clip EndMusic;
    Clip Level4_2, Level4_4;
    Clip Level5_1, Level5_3, Level5_4, Level5_6;
    Clip Level6_2, Level6_4;
    Clip Level7_1, Level7_2, Level7_3, Level7_5, Level7_6;

    // Pool of the random sequence, filled by the first PlayRandom (clips the scene left unset are
    // skipped).
    std::vector<Clip> RandomList;
    // Indexes into RandomList already picked, in pick order; never cleared.
    std::vector<int> PlayedRandomList;
    // The audio source of this object, taken on the first frame.
    engine::Ref<engine::AudioSource> myAudioSource;
    // When the current clip stops, pick the next random clip. Never cleared once set.
    bool playNextRandom = false;
    // Read by no operation.
    std::string level;

    // Stored keys (their spelling is what saved stores hold).
    static constexpr const char* SETTINGS_LAST_CLIP_NAME = "SETTINGS_LASE_CLIP_NAME";
    static constexpr const char* SETTINGS_LAST_CLIP_POSITION = "SETTINGS_LASE_CLIP_POSITION";

    // Plays the clip of a stage ("3_2": world and stage, both 1-based) or of a scene name; a name
    // the table does not know goes on with the menu music from where the last scene left it.
    void PlayLevelMusic(std::string levelName);
    // Plays the next clip of the random sequence: every clip of the pool once before any repeats.
    void PlayRandom();
    void PlayMainAudio();
    void PlayPlanLanding();
    void PlayPlanCome();
    void PlayGrandFatherFire();
    void PlayFindLina();
    // Plays Level1_3, the danger music.
    void PlayDanger();
    void PlayFindAbsi();
    // Moves the play position to `seconds`.
    void seek(int seconds);

    // report["music"]: the clip on the source ("" for none), whether it plays, its position and volume.
    void onReport(nlohmann::json& report) override;

protected:
    void onFirstFrame() override;
    void onPhysicsStep() override;
    void onApplicationPause(bool paused) override;
    void onRemoved() override;

private:
    // Puts `clip` on the source and plays it, unless the source already holds a clip of that name and
    // `cont` is false. With `cont` it goes on from the stored position when the stored name is this
    // clip's; with `random` it plays once and the next random clip follows when it stops.
    void Play(const Clip& clip, bool cont, bool random);
    // The name PlayLevelMusic gets on the first frame: the stage of the level session, else the scene's.
    std::string sceneMusicName() const;
    // Writes the position followed since the last write, if any.
    void storePosition();

    // The play position of the last step that found the source playing, not yet in the store.
    std::optional<float> unsavedPosition_;
};
