/*
 * Checks which clip the music player chooses for a stage or scene, how it keeps the clip's name
 * and position in the preference store, and how random mode works through its pool. Some tests
 * build one player in code and call it directly; others load scene files, where the store carries
 * the position from one scene's player to the next. The audio is silent but its time still moves
 * with the frames, so positions can be compared exactly. Within a frame the scripts run before the
 * sound system moves the source on, hence the differences of one step.
 */
#include "Scripts/LevelMusic.hpp"

#include "LevelManager/Scripts/LevelManager.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "support/TestWorld.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

using engine::AudioClip;
using engine::AudioSource;
using engine::PreferenceStore;
using testing_support::runFrames;
using testing_support::TempAssets;

namespace {

constexpr double step = 0.02; // one physics step per frame

// A silent clip of a given length; only its name and length matter to the music player.
std::shared_ptr<const AudioClip> silentClip(std::string name, double seconds) {
    engine::Pcm pcm;
    // Each moment takes two samples, hence the factor 2: a clip of 2 s holds four times
    // synthSampleRate values.
    pcm.samples.assign(static_cast<std::size_t>(std::lround(seconds * engine::synthSampleRate)) * 2, 0);
    return std::make_shared<const AudioClip>(std::move(name), std::move(pcm));
}

// A LevelMusic built in code on an object with a looping audio source, every clip field set to a
// clip named after the field.
struct MusicInCode {
    explicit MusicInCode(double clipSeconds = 2) {
        world.setService<PreferenceStore>(&prefs);
        // A fixed seed makes the random sequence the same in every run, so the frame limits in the
        // random test hold each time.
        world.random().seed(7);
        auto& object = world.create("Music");
        source = &object.add<AudioSource>();
        source->loop = true;
        music = &object.add<LevelMusic>();
        // Goes through pointers to members, so a field added to fields() gets its clip without a
        // further change here.
        for (auto& [field, name] : fields())
            music->*field = silentClip(name, clipSeconds);
    }
    // The 31 entries decide the size of the random pool: the tests expect 29, as EndMusic and
    // Level6_4 are left out. Adding or removing a field here changes those counts.
    static std::vector<std::pair<LevelMusic::Clip LevelMusic::*, std::string>> fields() {
        return {{&LevelMusic::MainAudio, "MainAudio"},
                {&LevelMusic::LevelsMusic, "LevelsMusic"},
                {&LevelMusic::Level1_1, "Level1_1"},
                {&LevelMusic::Level1_2, "Level1_2"},
                {&LevelMusic::Level1_3, "Level1_3"},
                {&LevelMusic::Level2_1, "Level2_1"},
                {&LevelMusic::Level2_2, "Level2_2"},
                {&LevelMusic::Level2_3, "Level2_3"},
                {&LevelMusic::Level2_4, "Level2_4"},
                {&LevelMusic::Level3_1, "Level3_1"},
                {&LevelMusic::Level3_2, "Level3_2"},
                {&LevelMusic::Level3_3, "Level3_3"},
                {&LevelMusic::PlanCome, "PlanCome"},
                {&LevelMusic::PlanLanding, "PlanLanding"},
                {&LevelMusic::GrandFatherFire, "GrandFatherFire"},
                {&LevelMusic::FindLina, "FindLina"},
                {&LevelMusic::FindAbsi, "FindAbsi"},
                {&LevelMusic::EndMusic, "EndMusic"},
                {&LevelMusic::Level4_2, "Level4_2"},
                {&LevelMusic::Level4_4, "Level4_4"},
                {&LevelMusic::Level5_1, "Level5_1"},
                {&LevelMusic::Level5_3, "Level5_3"},
                {&LevelMusic::Level5_4, "Level5_4"},
                {&LevelMusic::Level5_6, "Level5_6"},
                {&LevelMusic::Level6_2, "Level6_2"},
                {&LevelMusic::Level6_4, "Level6_4"},
                {&LevelMusic::Level7_1, "Level7_1"},
                {&LevelMusic::Level7_2, "Level7_2"},
                {&LevelMusic::Level7_3, "Level7_3"},
                {&LevelMusic::Level7_5, "Level7_5"},
                {&LevelMusic::Level7_6, "Level7_6"}};
    }
    std::string playing() const { return source->clip ? source->clip->name() : ""; }

    // The order of these members matters. They are destroyed in reverse, so the world goes first,
    // while the store its music player writes to on the way out and the folder behind that store
    // still exist.
    TempAssets assets;
    PreferenceStore prefs{assets.root() / "prefs.db"};
    engine::World world{assets.root()};
    engine::Audio& audio = world.addSystem<engine::Audio>(world, engine::AudioOptions{.silent = true});
    AudioSource* source = nullptr;
    LevelMusic* music = nullptr;
};

TEST(LevelMusic, TableGivesEachStageAndSceneItsClip) {
    // Stages without a clip of their own borrow one, as 4_1 plays Level1_2. Names with no entry,
    // such as 9_1 or the empty one, fall back to MainAudio, and so does "levels", because the
    // lookup tells upper from lower case.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"1_1", "Level1_1"},     {"1_3", "Level1_3"},        {"2_4", "Level2_4"},
        {"3_3", "Level3_3"},     {"3_4", "GrandFatherFire"}, {"4_1", "Level1_2"},
        {"4_3", "LevelsMusic"},  {"4_4", "Level4_4"},        {"5_2", "Level2_4"},
        {"5_5", "Level3_3"},     {"6_1", "Level5_4"},        {"6_2", "Level6_2"},
        {"7_4", "Level4_4"},     {"7_6", "Level7_6"},        {"Levels", "LevelsMusic"},
        {"Success", "EndMusic"}, {"Main Menu", "MainAudio"}, {"HighScores", "MainAudio"},
        {"levels", "MainAudio"}, {"9_1", "MainAudio"},       {"", "MainAudio"}};
    for (const auto& [levelName, clip] : table) {
        // Each row gets a new player and store, so neither a clip already playing nor a name saved
        // by the row before can make it pass.
        MusicInCode m;
        runFrames(m.world, 1, step); // first frame: the scene "Main Menu" of the fixture's build list
        m.music->PlayLevelMusic(levelName);
        EXPECT_EQ(m.playing(), clip) << levelName;
        EXPECT_TRUE(m.source->isPlaying()) << levelName;
        EXPECT_EQ(m.prefs.getString(LevelMusic::SETTINGS_LAST_CLIP_NAME), clip) << levelName;
    }
}

TEST(LevelMusic, StartsAtTheStoredVolume) {
    MusicInCode m;
    m.prefs.setFloat("SETTINGS_VOLUME", 0.3f);
    runFrames(m.world, 1, step);
    EXPECT_FLOAT_EQ(m.source->volume, 0.3f);

    // Nothing is stored in this second world's preferences, so the player falls back to 0.75.
    MusicInCode fresh;
    runFrames(fresh.world, 1, step);
    EXPECT_FLOAT_EQ(fresh.source->volume, 0.75f);
}

// The position is followed every step but written only when the game pauses or quits (scene changes:
// the MenuMusicGoesOn tests), so a store is not written sixty times a second.
TEST(LevelMusic, WritesThePositionAtPauseAndExitNotEveryStep) {
    TempAssets assets;
    PreferenceStore prefs{assets.root() / "prefs.db"};
    // Built by hand rather than with MusicInCode, because the world has to be destroyed in
    // mid-test while the store lives on to be read.
    auto world = std::make_unique<engine::World>(assets.root());
    world->setService<PreferenceStore>(&prefs);
    world->addSystem<engine::Audio>(*world, engine::AudioOptions{.silent = true});
    auto& object = world->create("Music");
    auto& source = object.add<AudioSource>();
    source.loop = true;
    object.add<LevelMusic>().MainAudio = silentClip("MainAudio", 10);

    runFrames(*world, 20, step);
    EXPECT_FALSE(prefs.has(LevelMusic::SETTINGS_LAST_CLIP_POSITION));
    // The last step saw the source before the sound system moved it on within the same frame.
    world->applicationPaused(true);
    const float atPause = prefs.getFloat(LevelMusic::SETTINGS_LAST_CLIP_POSITION);
    // After 20 frames the source stands at 0.4 s, but the script last saw it at 0.38. The
    // tolerance allows for the position being stored as a float.
    EXPECT_NEAR(atPause, source.time() - step, 1e-4);

    world->applicationPaused(false);
    runFrames(*world, 20, step);
    EXPECT_FLOAT_EQ(prefs.getFloat(LevelMusic::SETTINGS_LAST_CLIP_POSITION), atPause);
    // Must be read before the reset, which destroys the source along with the world.
    const double playedTo = source.time();
    world.reset();
    EXPECT_NEAR(prefs.getFloat(LevelMusic::SETTINGS_LAST_CLIP_POSITION), playedTo - step, 1e-4);
}

TEST(LevelMusic, PlayingTheClipThatPlaysAlreadyDoesNotRestartIt) {
    MusicInCode m;
    runFrames(m.world, 1, step);
    m.music->PlayFindLina();
    // 50 frames bring the clip to about 1 s, short of its end at 2 s, so it has not looped back.
    // The check against 0.9 at the end rules out that two positions of 0 are compared.
    runFrames(m.world, 50, step);
    const double before = m.source->time();
    m.music->PlayFindLina();
    EXPECT_EQ(m.playing(), "FindLina");
    EXPECT_DOUBLE_EQ(m.source->time(), before);
    EXPECT_GT(before, 0.9);
}

TEST(LevelMusic, DangerAndStoryClipsSwitchAndAreSaved) {
    MusicInCode m;
    runFrames(m.world, 1, step);
    // PlayDanger has no clip of its own and uses Level1_3. PlayMainAudio comes last because
    // MainAudio already plays after the first frame, and a call for the clip that is playing would
    // not start it over.
    const std::vector<std::pair<void (LevelMusic::*)(), std::string>> calls = {
        {&LevelMusic::PlayDanger, "Level1_3"},         {&LevelMusic::PlayPlanCome, "PlanCome"},
        {&LevelMusic::PlayPlanLanding, "PlanLanding"}, {&LevelMusic::PlayGrandFatherFire, "GrandFatherFire"},
        {&LevelMusic::PlayFindAbsi, "FindAbsi"},       {&LevelMusic::PlayMainAudio, "MainAudio"}};
    for (const auto& [call, clip] : calls) {
        // Moves the current clip away from 0, so that the 0 read after the call can only come from
        // a new start.
        runFrames(m.world, 5, step);
        (m.music->*call)();
        EXPECT_EQ(m.playing(), clip);
        EXPECT_DOUBLE_EQ(m.source->time(), 0) << clip << " starts from its beginning";
        EXPECT_EQ(m.prefs.getString(LevelMusic::SETTINGS_LAST_CLIP_NAME), clip);
    }
}

TEST(LevelMusic, RandomSequencePlaysEveryPoolClipOnceBeforeAnyRepeats) {
    MusicInCode m(0.1);    // short clips, so the sequence moves on quickly
    m.source->loop = true; // random mode must turn looping off itself
    runFrames(m.world, 1, step);
    m.music->PlayLevelMusic("8_1");
    EXPECT_FALSE(m.source->loop);
    EXPECT_TRUE(m.music->playNextRandom);

    std::vector<std::string> heard{m.playing()};
    // A clip of 0.1 s lasts 5 frames, so 10 frames for each of the 29 clips leave room for the
    // gaps between them. The loop ends early once a thirtieth change is heard.
    for (int frame = 0; frame < 29 * 10 && heard.size() < 30; ++frame) {
        runFrames(m.world, 1, step);
        // A clip counts as new in the first frame it sounds, when its time is at most one step;
        // the 1e-9 absorbs rounding. One that follows itself is not added.
        if (m.source->isPlaying() && m.source->time() < 1e-9 + step && m.playing() != heard.back())
            heard.push_back(m.playing());
    }
    // Stops the test when there are too few picks, since the next line reads 29 entries from the
    // list.
    ASSERT_GE(m.music->PlayedRandomList.size(), 29u);
    // The first 29 picks must all differ. A set drops duplicates, so a single repeat would bring
    // its size down to 28.
    const std::vector<int> first29(m.music->PlayedRandomList.begin(), m.music->PlayedRandomList.begin() + 29);
    EXPECT_EQ(std::set<int>(first29.begin(), first29.end()).size(), 29u);
    EXPECT_EQ(std::set<std::string>(heard.begin(), heard.begin() + 29).size(), 29u);
    EXPECT_EQ(m.music->RandomList.size(), 29u);
    const std::set<std::string> pool(heard.begin(), heard.begin() + 29);
    EXPECT_FALSE(pool.contains("EndMusic"));
    EXPECT_FALSE(pool.contains("Level6_4"));

    // After the first cycle every pick is taken, repeats included, and the music goes on: silence
    // lasts only while a pick names the clip that has just ended.
    int silentFrames = 0;
    // 300 frames are 6 s, room for 60 clips of 5 frames, of which more than 40 picks in all are
    // asked for below.
    for (int frame = 0; frame < 300; ++frame) {
        runFrames(m.world, 1, step);
        // Counts silent frames in a row and returns to 0 as soon as something sounds, so up to
        // three in a row are allowed.
        silentFrames = m.source->isPlaying() ? 0 : silentFrames + 1;
        ASSERT_LT(silentFrames, 4);
    }
    EXPECT_GT(m.music->PlayedRandomList.size(), 40u);
}

TEST(LevelMusic, RandomPoolSkipsClipsTheSceneLeftUnset) {
    MusicInCode m(0.1);
    // Both clips belong to the pool of 29, so 27 are left. They are taken away before the first
    // frame, as if the scene had never named them.
    m.music->MainAudio = nullptr;
    m.music->FindLina = nullptr;
    runFrames(m.world, 1, step);
    m.music->PlayRandom();
    EXPECT_EQ(m.music->RandomList.size(), 27u);
    EXPECT_TRUE(m.source->isPlaying());
}

TEST(LevelMusic, MissingClipsOrSourceLeaveTheSceneSilent) {
    MusicInCode m;
    m.music->MainAudio = nullptr;
    runFrames(m.world, 3, step); // "Main Menu" wants MainAudio, which the scene did not set
    EXPECT_FALSE(m.source->isPlaying());

    // This world has neither an audio source nor a store. The calls below have to return without
    // touching either, and the player's source stays null.
    engine::World world;
    auto& music = world.create("Music").add<LevelMusic>(); // no audio source, no preference store
    music.MainAudio = silentClip("MainAudio", 1);
    runFrames(world, 3, step);
    music.PlayLevelMusic("8_1");
    music.seek(4);
    EXPECT_FALSE(music.myAudioSource);
}

// Scene files with a music player, a level session in the stage scenes, and clips from tiny music files.
class LevelMusicScenes : public testing::Test {
protected:
    void SetUp() override {
        LevelManager::ResetProgressTables();
        // At tempo 600 a beat lasts 0.1 s, so a note of four beats lasts 0.4 s and twenty of them
        // make 8 s. That is long enough for the start at 4 s and the stored position of 5 s used
        // below to lie inside the clip.
        const char* clips[] = {"menu_theme", "map_theme", "forest_theme", "frozen_theme", "end_theme"};
        for (const char* clip : clips) // 8 seconds each
            assets.write(std::string("Audio/") + clip + ".music",
                         "tempo 600\nvoice v\n    notes [C4/1]x20\n");
        // The space at the end of the prefix matters: without it the level select, "Levels", would
        // be taken for a stage and get a session too.
        for (const auto& scene : assets_scenes)
            assets.write("Scenes/" + scene + ".json", sceneFile(scene.starts_with("Level ")));
        world.setService<PreferenceStore>(&prefs);
    }
    static std::string sceneFile(bool stage) {
        std::string objects = R"({"name": "Music", "components": [
            {"type": "AudioSource", "loop": true},
            {"type": "LevelMusic", "MainAudio": "Audio/menu_theme.music", "LevelsMusic": "Audio/map_theme.music",
             "Level1_1": "Audio/forest_theme.music", "Level6_4": "Audio/frozen_theme.music",
             "EndMusic": "Audio/end_theme.music"}]})";
        if (stage)
            objects += R"(, {"name": "Session", "components": [{"type": "GamePlay"}]})";
        return R"({"objects": [)" + objects + "]}";
    }
    // Loads a scene at the end of a frame, as a menu button does, and runs its first frame.
    void go(const std::string& scene) {
        world.loadScene(scene);
        // The first frame still belongs to the old scene and ends with the load; the second is the
        // new scene's first, so its clip has moved on by one step only.
        runFrames(world, 2, step);
    }
    // Looked up anew on each call, because a scene change replaces the player and its source. A
    // reference kept across go() would point to a destroyed object.
    AudioSource& source() { return *world.find<LevelMusic>()->object().get<AudioSource>(); }
    std::string playing() { return source().clip ? source().clip->name() : ""; }

    // Declared before assets, which is built from it; members are initialised in the order they
    // are declared.
    const std::vector<std::string> assets_scenes{"Main Menu", "Levels",    "Settings", "HighScores",
                                                 "Success",   "Level 6_3", "Level 6_4"};
    TempAssets assets{assets_scenes};
    PreferenceStore prefs{assets.root() / "prefs.db"};
    engine::World world{assets.root()};
    engine::Audio& audio = world.addSystem<engine::Audio>(world, engine::AudioOptions{.silent = true});
};

TEST_F(LevelMusicScenes, MenuMusicGoesOnAcrossMenuScenes) {
    ASSERT_TRUE(world.loadSceneNow("Main Menu"));
    runFrames(world, 100, step); // 2 seconds of the menu theme
    EXPECT_EQ(playing(), "menu_theme");
    const double left = source().time();
    ASSERT_GT(left, 1.9);

    go("Settings");
    EXPECT_EQ(playing(), "menu_theme");
    EXPECT_NEAR(source().time(), left, 0.1) << "goes on where the main menu left it";
    runFrames(world, 50, step);
    const double leftSettings = source().time();

    go("Main Menu");
    EXPECT_NEAR(source().time(), leftSettings, 0.1);
    go("HighScores");
    // The 2 s in the main menu and the 1 s in the settings add up, so the position is a little
    // over 3 s here. A restart at one of the changes would leave it below that.
    EXPECT_GT(source().time(), left + 1);
    EXPECT_EQ(prefs.getString(LevelMusic::SETTINGS_LAST_CLIP_NAME), "menu_theme");
}

TEST_F(LevelMusicScenes, MenuMusicStartsOverAfterTheLevelSelect) {
    ASSERT_TRUE(world.loadSceneNow("Main Menu"));
    runFrames(world, 100, step);
    go("Levels");
    EXPECT_EQ(playing(), "map_theme");
    EXPECT_LT(source().time(), 0.05);
    // Two seconds of the map theme give the store a position clearly above 0. If the menu theme
    // wrongly took it over, it would start near 2 s and miss the limit of 0.05.
    runFrames(world, 100, step);
    EXPECT_EQ(prefs.getString(LevelMusic::SETTINGS_LAST_CLIP_NAME), "map_theme");

    go("Main Menu");
    EXPECT_EQ(playing(), "menu_theme");
    EXPECT_LT(source().time(), 0.05) << "the saved position belongs to the level select's clip";
    EXPECT_EQ(prefs.getString(LevelMusic::SETTINGS_LAST_CLIP_NAME), "menu_theme");

    go("Success");
    EXPECT_EQ(playing(), "end_theme");
}

TEST_F(LevelMusicScenes, StagesOfWorldSixStartPartWayIn) {
    // Each row holds scene, clip and starting second. Level 6_3 plays the clip of the Level1_1
    // field, and the clips here are named after their files without folder or ending.
    const std::vector<std::tuple<std::string, std::string, double>> stages = {
        {"Level 6_3", "forest_theme", 3}, {"Level 6_4", "frozen_theme", 4}};
    for (const auto& [scene, clip, start] : stages) {
        ASSERT_TRUE(world.loadSceneNow(scene));
        world.frame(step); // the first frame picks and starts the clip, then the sound system moves it on
        EXPECT_EQ(playing(), clip) << scene;
        EXPECT_NEAR(source().time(), start + step, 1e-6) << scene;
    }
}

TEST_F(LevelMusicScenes, DamagedStoredPositionPlaysFromTheStart) {
    enum class Damage { positionIsText, positionNegative, nameIsNumber };
    for (Damage damage : {Damage::positionIsText, Damage::positionNegative, Damage::nameIsNumber}) {
        // Each pass first writes a sound pair, menu_theme at 5 s, and then spoils one half of it.
        // Unspoiled, the clip would go on from 5 s, so a time of one step shows that the stored
        // position was turned down.
        prefs.setString(LevelMusic::SETTINGS_LAST_CLIP_NAME, "menu_theme");
        prefs.setFloat(LevelMusic::SETTINGS_LAST_CLIP_POSITION, 5);
        if (damage == Damage::positionIsText)
            prefs.setString(LevelMusic::SETTINGS_LAST_CLIP_POSITION, "5 seconds");
        else if (damage == Damage::positionNegative)
            prefs.setFloat(LevelMusic::SETTINGS_LAST_CLIP_POSITION, -3);
        else
            prefs.setInt(LevelMusic::SETTINGS_LAST_CLIP_NAME, 5);
        ASSERT_TRUE(world.loadSceneNow("Main Menu"));
        world.frame(step);
        EXPECT_EQ(playing(), "menu_theme") << static_cast<int>(damage);
        EXPECT_NEAR(source().time(), step, 1e-6) << static_cast<int>(damage);
    }
}

} // namespace
