/*
 * Chooses the clip for a scene and lets menu music go on from one scene to the next. onFirstFrame
 * takes the audio source, sceneMusicName gives a name and PlayLevelMusic finds the clip for it;
 * clip changes go through Play, which also stores the clip's name. onPhysicsStep follows the
 * position in memory and starts the next random clip after a stop, while storePosition writes the
 * position to the preferences. The source has to be taken first, since Play and seek do nothing
 * without it.
 */
#include "Scripts/LevelMusic.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Settings.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "engine/scene/Registry.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

ENGINE_REGISTER(LevelMusic) {
    t.field("MainAudio", &LevelMusic::MainAudio);
    t.field("LevelsMusic", &LevelMusic::LevelsMusic);
    t.field("Level1_1", &LevelMusic::Level1_1);
    t.field("Level1_2", &LevelMusic::Level1_2);
    t.field("Level1_3", &LevelMusic::Level1_3);
    t.field("Level2_1", &LevelMusic::Level2_1);
    t.field("Level2_2", &LevelMusic::Level2_2);
    t.field("Level2_3", &LevelMusic::Level2_3);
    t.field("Level2_4", &LevelMusic::Level2_4);
    t.field("Level3_1", &LevelMusic::Level3_1);
    t.field("Level3_2", &LevelMusic::Level3_2);
    t.field("Level3_3", &LevelMusic::Level3_3);
    t.field("PlanCome", &LevelMusic::PlanCome);
    t.field("PlanLanding", &LevelMusic::PlanLanding);
    t.field("GrandFatherFire", &LevelMusic::GrandFatherFire);
    t.field("FindLina", &LevelMusic::FindLina);
    t.field("FindAbsi", &LevelMusic::FindAbsi);
    t.field("EndMusic", &LevelMusic::EndMusic);
    t.field("Level4_2", &LevelMusic::Level4_2);
    t.field("Level4_4", &LevelMusic::Level4_4);
    t.field("Level5_1", &LevelMusic::Level5_1);
    t.field("Level5_3", &LevelMusic::Level5_3);
    t.field("Level5_4", &LevelMusic::Level5_4);
    t.field("Level5_6", &LevelMusic::Level5_6);
    t.field("Level6_2", &LevelMusic::Level6_2);
    t.field("Level6_4", &LevelMusic::Level6_4);
    t.field("Level7_1", &LevelMusic::Level7_1);
    t.field("Level7_2", &LevelMusic::Level7_2);
    t.field("Level7_3", &LevelMusic::Level7_3);
    t.field("Level7_5", &LevelMusic::Level7_5);
    t.field("Level7_6", &LevelMusic::Level7_6);
    t.operation("PlayLevelMusic", &LevelMusic::PlayLevelMusic);
    t.operation("PlayRandom", &LevelMusic::PlayRandom);
    t.operation("PlayMainAudio", &LevelMusic::PlayMainAudio);
    t.operation("PlayPlanLanding", &LevelMusic::PlayPlanLanding);
    t.operation("PlayPlanCome", &LevelMusic::PlayPlanCome);
    t.operation("PlayGrandFatherFire", &LevelMusic::PlayGrandFatherFire);
    t.operation("PlayFindLina", &LevelMusic::PlayFindLina);
    t.operation("PlayDanger", &LevelMusic::PlayDanger);
    t.operation("PlayFindAbsi", &LevelMusic::PlayFindAbsi);
    t.operation("seek", &LevelMusic::seek);
}

namespace {

using ClipField = LevelMusic::Clip LevelMusic::*;

// A stage's clip, and where in it the stage starts (seconds; 0 leaves the position alone).
struct StageMusic {
    // Compared as a whole with the name given to PlayLevelMusic, in the form world, underscore,
    // stage.
    std::string_view stage;
    ClipField clip;
    int startSeconds = 0;
};

// Stages may share a clip: 4_1 uses Level1_2 and 7_4 uses Level4_4. The array size must match the
// number of entries, because a spare one would hold an empty stage name and a null member pointer.
constexpr std::array<StageMusic, 31> stageMusic{{
    {"1_1", &LevelMusic::Level1_1},        {"1_2", &LevelMusic::Level1_2},
    {"1_3", &LevelMusic::Level1_3},        {"2_1", &LevelMusic::Level2_1},
    {"2_2", &LevelMusic::Level2_2},        {"2_3", &LevelMusic::Level2_3},
    {"2_4", &LevelMusic::Level2_4},        {"3_1", &LevelMusic::Level3_1},
    {"3_2", &LevelMusic::Level3_2},        {"3_3", &LevelMusic::Level3_3},
    {"3_4", &LevelMusic::GrandFatherFire}, {"4_1", &LevelMusic::Level1_2},
    {"4_2", &LevelMusic::Level4_2},        {"4_3", &LevelMusic::LevelsMusic},
    {"4_4", &LevelMusic::Level4_4},        {"5_1", &LevelMusic::Level5_1},
    {"5_2", &LevelMusic::Level2_4},        {"5_3", &LevelMusic::Level5_3},
    {"5_4", &LevelMusic::Level5_4},        {"5_5", &LevelMusic::Level3_3},
    {"5_6", &LevelMusic::Level5_6},        {"6_1", &LevelMusic::Level5_4},
    {"6_2", &LevelMusic::Level6_2},        {"6_3", &LevelMusic::Level1_1, 3},
    {"6_4", &LevelMusic::Level6_4, 4},     {"7_1", &LevelMusic::Level7_1},
    {"7_2", &LevelMusic::Level7_2},        {"7_3", &LevelMusic::Level7_3},
    {"7_4", &LevelMusic::Level4_4},        {"7_5", &LevelMusic::Level7_5},
    {"7_6", &LevelMusic::Level7_6},
}};

// The random sequence's pool, in order; the end music and Level6_4 are left out.
constexpr std::array<ClipField, 29> randomPool{
    &LevelMusic::MainAudio, &LevelMusic::LevelsMusic, &LevelMusic::Level1_1,        &LevelMusic::Level1_2,
    &LevelMusic::Level1_3,  &LevelMusic::Level2_1,    &LevelMusic::Level2_2,        &LevelMusic::Level2_3,
    &LevelMusic::Level2_4,  &LevelMusic::Level3_1,    &LevelMusic::Level3_2,        &LevelMusic::Level3_3,
    &LevelMusic::PlanCome,  &LevelMusic::PlanLanding, &LevelMusic::GrandFatherFire, &LevelMusic::FindLina,
    &LevelMusic::FindAbsi,  &LevelMusic::Level4_2,    &LevelMusic::Level4_4,        &LevelMusic::Level5_1,
    &LevelMusic::Level5_3,  &LevelMusic::Level5_4,    &LevelMusic::Level5_6,        &LevelMusic::Level6_2,
    &LevelMusic::Level7_1,  &LevelMusic::Level7_2,    &LevelMusic::Level7_3,        &LevelMusic::Level7_5,
    &LevelMusic::Level7_6,
};

} // namespace

void LevelMusic::onFirstFrame() {
    myAudioSource = object().get<engine::AudioSource>();
    // A missing source is only logged; the calls that follow still run but start no sound.
    if (!myAudioSource)
        engine::log::warning("LevelMusic on \"" + object().name() + "\" has no audio source: no music");
    PlayLevelMusic(sceneMusicName());
}

std::string LevelMusic::sceneMusicName() const {
    // A session with ParentLevel 3 and SubLevel 2 gives "3_2"; without a session the scene name is
    // used, which is how "Levels" or "Success" reaches PlayLevelMusic.
    if (auto* session = world().find<GamePlay>())
        return std::to_string(session->ParentLevel()) + "_" + std::to_string(session->SubLevel());
    return world().sceneName();
}

void LevelMusic::PlayLevelMusic(std::string levelName) {
    for (const StageMusic& entry : stageMusic) {
        if (entry.stage != levelName)
            continue;
        Play(this->*entry.clip, false, false);
        // The seek must follow Play, because it moves whichever clip the source then holds: 6_3
        // starts 3 seconds into Level1_1.
        if (entry.startSeconds > 0)
            seek(entry.startSeconds);
        return;
    }
    // Names outside the table end here. The last branch is the one that continues from a stored
    // position; the others start their clip without looking at it.
    if (levelName == "8_1")
        PlayRandom();
    else if (levelName == "Levels")
        Play(LevelsMusic, false, false);
    else if (levelName == "Success")
        Play(EndMusic, false, false);
    else
        Play(MainAudio, true, false);
}

void LevelMusic::PlayRandom() {
    // The pool is built once and then kept, so the indexes in PlayedRandomList go on naming the
    // same clips.
    if (RandomList.empty())
        for (ClipField clip : randomPool)
            if (this->*clip)
                RandomList.push_back(this->*clip);
    if (RandomList.empty())
        return;
    const int count = static_cast<int>(RandomList.size());
    auto picked = [this](int index) {
        return std::find(PlayedRandomList.begin(), PlayedRandomList.end(), index) != PlayedRandomList.end();
    };
    int index = world().random().range(0, count);
    // Draws again while the index was already picked and the pool is not used up. With 3 clips and
    // picks 2 and 0, it repeats until 1 comes; the list then holds 3 entries and from there on the
    // first draw is accepted. The size check also ends the loop, since no unpicked index would be
    // left to find.
    while (picked(index) && PlayedRandomList.size() < RandomList.size())
        index = world().random().range(0, count);
    PlayedRandomList.push_back(index);
    Play(RandomList[index], false, true);
}

void LevelMusic::PlayMainAudio() {
    // Unlike the fallback in PlayLevelMusic, this does not continue from the stored position, and
    // it changes nothing when the source already holds that clip.
    Play(MainAudio, false, false);
}

void LevelMusic::PlayPlanLanding() {
    Play(PlanLanding, false, false);
}

void LevelMusic::PlayPlanCome() {
    Play(PlanCome, false, false);
}

void LevelMusic::PlayGrandFatherFire() {
    Play(GrandFatherFire, false, false);
}

void LevelMusic::PlayFindLina() {
    Play(FindLina, false, false);
}

void LevelMusic::PlayDanger() {
    Play(Level1_3, false, false);
}

void LevelMusic::PlayFindAbsi() {
    Play(FindAbsi, false, false);
}

void LevelMusic::seek(int seconds) {
    if (myAudioSource)
        myAudioSource->setTime(seconds);
}

void LevelMusic::Play(const Clip& clip, bool cont, bool random) {
    engine::AudioSource* source = myAudioSource.get();
    if (!clip || !source)
        return;
    // Asking again for the clip already on the source leaves it undisturbed instead of restarting
    // it. In the random sequence a repeat of the clip that just ended is dropped here too, and the
    // next physics step draws another.
    if (source->clip && source->clip->name() == clip->name() && !cont)
        return;
    source->clip = clip;
    auto* prefs = world().service<engine::PreferenceStore>();
    // The position still held in memory has to reach the store before it is read below.
    if (cont)
        storePosition();
    if (cont && prefs) {
        const float saved = prefs->getFloat(SETTINGS_LAST_CLIP_POSITION, 0);
        // The position is used only when the stored name is this clip's: with 42.5 stored under
        // the same name, play starts 42.5 seconds in; under another name the position is left
        // alone.
        if (saved > 0 && prefs->getString(SETTINGS_LAST_CLIP_NAME) == clip->name())
            source->setTime(saved);
    }
    source->volume = prefs ? Settings::GetVolume(*prefs) : Settings::DEFAULT_VOLUME;
    // A random clip must not loop, or it would never stop and onPhysicsStep would not reach the
    // next one. The other branch leaves loop and playNextRandom as they are, so a story clip
    // played during the random sequence is also followed by a random one when it stops.
    if (random) {
        source->loop = false;
        source->play();
        playNextRandom = true;
    } else {
        source->play();
    }
    // Stored last, because the comparison above needs the name left by the previous Play.
    if (prefs)
        prefs->setString(SETTINGS_LAST_CLIP_NAME, clip->name());
}

void LevelMusic::onPhysicsStep() {
    engine::AudioSource* source = myAudioSource.get();
    if (!source)
        return;
    // While the source plays, only the member changes and the store is not touched. Once it has
    // stopped, the last position seen stays in memory for the next storePosition.
    if (source->isPlaying())
        unsavedPosition_ = static_cast<float>(source->time());
    else if (playNextRandom)
        PlayRandom();
}

void LevelMusic::storePosition() {
    auto* prefs = world().service<engine::PreferenceStore>();
    // An empty optional means nothing was followed since the last write, which a position of 0
    // could not express. The reset below makes a second call in a row, such as a pause followed by
    // removal, write nothing unless a step found the source playing in between.
    if (unsavedPosition_ && prefs)
        prefs->setFloat(SETTINGS_LAST_CLIP_POSITION, *unsavedPosition_);
    unsavedPosition_.reset();
}

void LevelMusic::onApplicationPause(bool paused) {
    // Only going into the pause writes; coming back needs nothing, as the next steps follow the
    // position again.
    if (paused)
        storePosition();
}

void LevelMusic::onRemoved() {
    storePosition();
}

void LevelMusic::onReport(nlohmann::json& report) {
    const engine::AudioSource* source = myAudioSource.get();
    if (!source)
        return;
    // Without a source the report gets no "music" entry at all; with a source but no clip the
    // entry is there and its clip name is empty.
    report["music"] = {{"clip", source->clip ? source->clip->name() : ""},
                       {"playing", source->isPlaying()},
                       {"position", source->time()},
                       {"volume", source->volume}};
}
