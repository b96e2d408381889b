/*
 * Drives the audio system through a test world and checks what scripts would see (position,
 * playing state, voice counts) against what the mixer produces as samples. Sources and one-shots
 * start voices in the mixer, and frames of fixed length move their positions on, so expected times
 * are frame counts times 0.02 s. Some changes show at once, while others reach the mixer only at
 * the end of a frame, and the tests run a frame wherever that matters. Later tests use the mixer
 * alone, then clip loading with its error messages, then a source set up from a scene file.
 */
#include "engine/audio/Audio.hpp"

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/scene/Assets.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "support/TestWorld.hpp"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace engine;
using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing_support::TempAssets;

namespace {

// A clip whose every sample has one level, so a mix shows the gain at a glance.
std::shared_ptr<const AudioClip> flatClip(std::string name, double seconds, std::int16_t level = 10000) {
    // Samples are interleaved left and right, hence the factor 2. Rounding to whole frames comes
    // first, so the count is even and the product of a fraction such as 0.1 and the rate does not
    // lose a frame to truncation.
    Pcm pcm;
    pcm.samples.assign(static_cast<std::size_t>(std::lround(seconds * synthSampleRate)) * 2, level);
    return std::make_shared<const AudioClip>(std::move(name), std::move(pcm));
}

// A clip whose frame i is (i, -i), to see which frames a voice reads.
std::shared_ptr<const AudioClip> rampClip(int frames) {
    Pcm pcm;
    for (int i = 0; i < frames; ++i)
        pcm.samples.insert(pcm.samples.end(), {static_cast<std::int16_t>(i), static_cast<std::int16_t>(-i)});
    return std::make_shared<const AudioClip>("ramp", std::move(pcm));
}

// The buffer starts at 1234, not 0, so samples the mixer fails to write cannot pass for silence.
std::vector<std::int16_t> mixOf(Mixer& mixer, int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2, 1234);
    mixer.mix(out.data(), frames);
    return out;
}

// One world with an audio source, run once on the dummy sound device and once forced silent: every
// test must see the same positions and states both ways. (Where no device opens at all, both runs are
// silent and still pass.)
class AudioTest : public testing::TestWithParam<bool> {
protected:
    // Runs before the first world of the suite is built, and so before a device could be opened.
    // The last argument 0 keeps a driver already chosen in the environment.
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 0); }

    // Each frame lasts 0.02 s, so 5 frames are 0.1 s and 50 frames are 1 s.
    void frames(int n) { testing_support::runFrames(world, n, 0.02); }

    // The order of these members matters: the references below point at things made through the
    // world, so it must be built first, and the audio system is added before the source that plays
    // through it.
    World world;
    Audio& audio = world.addSystem<Audio>(world, AudioOptions{.silent = GetParam()});
    Object& object = world.create("Music");
    AudioSource& source = object.add<AudioSource>();
    std::shared_ptr<const AudioClip> song = flatClip("song", 4);
};

INSTANTIATE_TEST_SUITE_P(Audio, AudioTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Silent" : "Device"; });

TEST_P(AudioTest, PositionIsReadAndSetInSeconds) {
    if (GetParam()) {
        EXPECT_FALSE(audio.hasDevice()) << "forced silent";
    }
    // Setting the time while playing moves the voice at once; five frames then add 0.1 s to 2.5.
    source.clip = song;
    source.play();
    EXPECT_TRUE(source.isPlaying());
    source.setTime(2.5);
    EXPECT_DOUBLE_EQ(source.time(), 2.5);
    frames(5);
    EXPECT_NEAR(source.time(), 2.6, 1e-9);

    // With game time stopped, five more frames must still add 0.1 s, taking 2.6 to 2.7.
    world.time().timeScale = 0;
    frames(5);
    EXPECT_NEAR(source.time(), 2.7, 1e-9) << "sound runs on unscaled time";
    world.time().timeScale = 1;

    // Stop rewinds to 0, so the 1 comes only from the call after it. Play keeps it, and one frame
    // makes 1.02.
    source.stop();
    source.setTime(1);
    EXPECT_FALSE(source.isPlaying());
    source.play();
    frames(1);
    EXPECT_NEAR(source.time(), 1.02, 1e-9) << "a position set before play is where it starts";

    // Positions are clamped to the clip, here 0 to 4 s. Being set to the end does not finish the
    // voice by itself: the next frame does, and the position then reads 0.
    source.setTime(-3);
    EXPECT_EQ(source.time(), 0);
    source.setTime(9);
    EXPECT_EQ(source.time(), 4) << "past the end of a plain clip: at its end";
    frames(1);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0);
}

TEST_P(AudioTest, LoopingClipWrapsAndPlainClipEnds) {
    source.clip = flatClip("short", 1);
    source.loop = true;
    source.play();
    // 0.9 s plus ten frames is 1.1 s, which wraps to 0.1 in a clip of 1 s. Setting a time wraps in
    // the same way, 2.25 to 0.25, where a plain clip would clamp.
    source.setTime(0.9);
    frames(10);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.1, 1e-9);
    source.setTime(2.25);
    EXPECT_NEAR(source.time(), 0.25, 1e-9);
    EXPECT_EQ(audio.mixer().voiceCount(), 1u);

    // Looping is switched off on a running voice. Four frames reach 0.98 s, and the fifth reaches
    // the length itself, which already counts as the end.
    source.loop = false;
    source.setTime(0.9);
    frames(4);
    EXPECT_TRUE(source.isPlaying());
    frames(1);
    EXPECT_FALSE(source.isPlaying()) << "played out at exactly 1 s";
    EXPECT_EQ(source.time(), 0);
    EXPECT_EQ(audio.mixer().voiceCount(), 0u);
}

TEST_P(AudioTest, PauseKeepsThePositionStopRewindsAndPlayGoesOn) {
    source.clip = song;
    source.play();
    frames(10);
    // Pausing gives up the mixer voice, so the position has to survive in the source: it stays at
    // 0.2 s through ten more frames.
    source.pause();
    EXPECT_FALSE(source.isPlaying());
    frames(10);
    EXPECT_NEAR(source.time(), 0.2, 1e-9);
    EXPECT_EQ(audio.mixer().voiceCount(), 0u);

    source.play();
    frames(5);
    EXPECT_NEAR(source.time(), 0.3, 1e-9) << "play goes on after a pause";
    // A second play must neither restart the clip nor add a voice, which would double the sound.
    source.setTime(1.5);
    source.play();
    EXPECT_EQ(source.time(), 1.5) << "play while playing keeps a position just set";
    EXPECT_EQ(audio.mixer().voiceCount(), 1u);

    frames(5);
    source.stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0);
    EXPECT_EQ(audio.mixer().voiceCount(), 0u);
}

TEST_P(AudioTest, APausedGameHoldsEverySoundWhereItIs) {
    source.clip = song;
    source.play();
    // The shot lasts 0.1 s and is 0.04 s in when the pause comes. If it ran on, the 20 held frames
    // would end it four times over.
    audio.playClipAtPoint(flatClip("shot", 0.1), {});
    frames(2);
    audio.setPaused(true);
    frames(20);
    EXPECT_NEAR(source.time(), 0.04, 1e-9);
    EXPECT_TRUE(source.isPlaying()) << "held, not stopped";
    EXPECT_EQ(audio.oneShotCount(), 1u) << "a one-shot waits too";
    EXPECT_THAT(mixOf(audio.mixer(), 4), Each(0)) << "silent while paused";
    // Five frames take both sounds to 0.14 s: past the end of the shot, so it is freed, but well
    // inside the song, which is what the mix still contains.
    audio.setPaused(false);
    frames(5);
    EXPECT_NEAR(source.time(), 0.14, 1e-9);
    EXPECT_EQ(audio.oneShotCount(), 0u);
    EXPECT_THAT(mixOf(audio.mixer(), 1), Each(testing::Ne(0)));
}

TEST_P(AudioTest, AnotherClipStopsAndRewinds) {
    source.clip = song;
    source.play();
    frames(10);
    // Assigning the clip changes what the source reports before any frame runs, while the mixer
    // drops the old voice only in the frame that follows.
    auto other = flatClip("other", 2);
    source.clip = other;
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0);
    frames(1);
    EXPECT_EQ(audio.mixer().voiceCount(), 0u) << "the old clip's voice is gone by the end of the frame";
    source.play();
    frames(1);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.02, 1e-9);

    source.clip = nullptr;
    source.play();
    EXPECT_FALSE(source.isPlaying()) << "nothing to play";
}

TEST_P(AudioTest, DeactivationPausesAndRemovalStopsAtOnce) {
    source.clip = song;
    source.play();
    frames(5);
    // Deactivation takes the voice away without a frame and keeps the position at 0.1 s.
    // Activation below resumes without a call to play, because the source was playing when it was
    // switched off.
    object.setActive(false);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(audio.mixer().voiceCount(), 0u);
    frames(5);
    EXPECT_NEAR(source.time(), 0.1, 1e-9);
    source.play();
    EXPECT_FALSE(source.isPlaying()) << "an inactive source does not start";

    object.setActive(true);
    EXPECT_TRUE(source.isPlaying()) << "resumed";
    frames(5);
    EXPECT_NEAR(source.time(), 0.2, 1e-9);

    source.pause();
    object.setActive(false);
    object.setActive(true);
    EXPECT_FALSE(source.isPlaying()) << "a source paused by a script stays paused";

    source.play();
    // The reference must read as empty once the object is gone, so a script holding it can test it
    // instead of reaching a dead source.
    Ref<AudioSource> ref = &source;
    world.remove(object);
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(audio.mixer().voiceCount(), 0u);
}

// The clip is flat, so the expected level is 10000 times the gains, whichever frames of it the mix
// happens to read.
TEST_P(AudioTest, VolumeMuteAndMasterVolumeReachTheMix) {
    source.clip = song;
    source.volume = 0.5f;
    source.play();
    // No frame has run yet, so play itself must hand the volume to the voice.
    EXPECT_THAT(mixOf(audio.mixer(), 64), Each(5000));

    source.volume = 0.25f;
    frames(1);
    EXPECT_THAT(mixOf(audio.mixer(), 64), Each(2500)) << "applied by the end of the frame";
    source.mute = true;
    frames(1);
    EXPECT_THAT(mixOf(audio.mixer(), 64), Each(0));
    EXPECT_TRUE(source.isPlaying());
    source.mute = false;
    source.volume = 7;
    frames(1);
    EXPECT_THAT(mixOf(audio.mixer(), 64), Each(10000)) << "volume is capped at 1";

    // Master volume acts without a frame: 10000 * 0.5 is 5000. The one-shot adds a voice at half
    // volume, giving (10000 + 5000) * 0.5 = 7500, and its position does not lower that.
    audio.setMasterVolume(0.5f);
    EXPECT_THAT(mixOf(audio.mixer(), 64), Each(5000));
    audio.playClipAtPoint(song, {3, 4, 0}, 0.5f);
    EXPECT_THAT(mixOf(audio.mixer(), 64), Each(7500));
}

TEST_P(AudioTest, OneShotPlaysOutAndIsFreed) {
    audio.playClipAtPoint(flatClip("coin", 1), {3, 4, 0}, 0.8f);
    // A null clip is ignored and takes up no one-shot, so the count stays at 1.
    audio.playClipAtPoint(nullptr, {}, 1);
    EXPECT_EQ(audio.oneShotCount(), 1u);
    EXPECT_EQ(audio.mixer().voiceCount(), 1u);
    // 49 frames are 0.98 s of the 1 s clip; the fiftieth ends it and frees both the one-shot and
    // its voice.
    frames(49);
    EXPECT_EQ(audio.oneShotCount(), 1u);
    frames(1);
    EXPECT_EQ(audio.oneShotCount(), 0u);
    EXPECT_EQ(audio.mixer().voiceCount(), 0u);
}

// A piece's samples live while a voice may read them and are freed by the end of the frame in which
// the last one stopped, though the clip itself is still held (as the content cache and scripts hold it).
TEST_P(AudioTest, APieceIsFreedOnceNothingPlaysItAndNeverWhileAVoiceDoes) {
    std::vector<std::string> errors;
    auto piece = std::make_shared<const AudioClip>(
        "theme", parseMusic("tempo 120\nvoice lead\n    notes C4/4 E4 G4 C5\n", "theme.music", errors));
    ASSERT_THAT(errors, testing::IsEmpty());
    AudioSource& second = world.create("Echo").add<AudioSource>();
    source.clip = piece;
    second.clip = piece;
    source.play();
    second.play();
    // A weak pointer watches the samples without keeping them alive. The strong pointer returned
    // by the call is gone after this line, so only the voices can be holding them.
    const std::weak_ptr<const Pcm> samples = piece->samples();
    EXPECT_FALSE(samples.expired());
    EXPECT_EQ(piece->samples(), samples.lock()) << "both voices share one rendering";

    source.stop();
    frames(5);
    ASSERT_FALSE(samples.expired()) << "the other voice still plays it";
    EXPECT_TRUE(second.isPlaying());
    // Rendered music may hold zero samples, so one that differs from zero is enough to show the
    // voice can still read its data.
    EXPECT_THAT(mixOf(audio.mixer(), 4096), Contains(testing::Ne(0)));

    second.stop();
    EXPECT_FALSE(samples.expired()) << "a stopped voice is let go of only at the end of the frame";
    frames(1);
    EXPECT_TRUE(samples.expired());

    // The piece is four beats at 120 per minute, 2 s long, so 1 s is a place inside it.
    source.setTime(1);
    source.play();
    const std::weak_ptr<const Pcm> again = piece->samples();
    EXPECT_FALSE(again.expired()) << "played again, it is rendered again";
    EXPECT_THAT(mixOf(audio.mixer(), 4096), Contains(testing::Ne(0)));
    source.clip = song;
    frames(1);
    EXPECT_TRUE(again.expired()) << "another clip on the source lets go of the piece";

    // This clip was built from ready samples and nothing plays it now, yet they stay: only pieces
    // give theirs up.
    const std::weak_ptr<const Pcm> effect = song->samples();
    EXPECT_FALSE(effect.expired()) << "an effect keeps its samples";
}

TEST(Mixer, LoopsWithoutAGapEndsPlainVoicesAndSaturates) {
    Mixer mixer;
    auto ramp = rampClip(10);
    // The voice starts at frame 8 of 10, so four frames read 8, 9, 0, 1 when looping. The plain
    // voice below reads 8 and 9, then silence.
    mixer.start(*ramp, 8, true, 1);
    EXPECT_THAT(mixOf(mixer, 4), ElementsAre(8, -8, 9, -9, 0, 0, 1, -1));

    Mixer plain;
    plain.start(*ramp, 8, false, 1);
    EXPECT_THAT(mixOf(plain, 4), ElementsAre(8, -8, 9, -9, 0, 0, 0, 0));
    // The ended voice stops counting before it is collected, and collecting must not bring any
    // sound back.
    EXPECT_EQ(plain.voiceCount(), 0u);
    plain.collect();
    EXPECT_THAT(mixOf(plain, 2), Each(0));

    Mixer loud;
    // Each clip is a temporary that dies with its statement, so the voice has to keep the samples
    // alive by itself.
    loud.start(*flatClip("a", 0.01, 30000), 0, false, 1);
    loud.start(*flatClip("b", 0.01, 30000), 0, false, 1);
    loud.start(*flatClip("c", 0.01, -30000), 0, false, 0.5f);
    // The sum is 30000 + 30000 - 15000 = 45000, clamped to 32767. At half master gain it is 22500,
    // not half of 32767, so clamping has to come after the master gain.
    EXPECT_THAT(mixOf(loud, 2), Each(32767));
    loud.setMasterGain(0.5f);
    EXPECT_THAT(mixOf(loud, 2), Each(22500));
}

TEST(AudioClip, LoadsEffectsAndPiecesOnceAndReportsBadPaths) {
    TempAssets assets;
    assets.write("Audio/fx.sfx",
                 "sound coin\n    pitch B5\n    duration 0.3\n\nsound jump\n    pitch 220 660\n");
    assets.write("Audio/theme.music", "tempo 120\nvoice lead\n    notes C4/4 E4 G4 C5\n");
    assets.write("Audio/empty.music", "");
    // This makes a folder whose name ends like a piece, to check that it is not taken for a file.
    assets.write("Audio/folder.music/inside.txt", "");
    // Two lines are wrong here, so the message expected below quotes the first and counts one
    // more.
    assets.write("Audio/broken.sfx", "sound a\n    duration long\n    wave buzz\n");
    World world(assets.root());
    std::string error;

    auto coin = AudioClip::loadAsset(world.assets(), "Audio/fx.sfx#coin", error);
    ASSERT_TRUE(coin) << error;
    EXPECT_EQ(coin->name(), "coin");
    // The length is a whole number of frames, so it may differ from 0.3 by up to one.
    EXPECT_NEAR(coin->length(), 0.3, 1.0 / synthSampleRate);
    // The same pointer comes back, so loading a path again shares the clip.
    EXPECT_EQ(AudioClip::loadAsset(world.assets(), "Audio/fx.sfx#coin", error), coin) << "rendered once";
    auto theme = AudioClip::loadAsset(world.assets(), "Audio/theme.music", error);
    ASSERT_TRUE(theme) << error;
    EXPECT_EQ(theme->name(), "theme");
    EXPECT_NEAR(theme->length(), 2.0, 1.0 / synthSampleRate) << "four beats at 120 per minute";

    // The common end of the messages about a malformed path; it begins with the quote that closes
    // the path.
    const std::string form = "\" should be \"Audio/FILE.sfx#NAME\" or \"Audio/FILE.music\"";
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Audio/fx.sfx#nope", "no sound \"nope\" in Audio/fx.sfx (it has: coin, jump)"},
        {"Audio/missing.sfx#coin", "no audio file \"Audio/missing.sfx\""},
        {"Audio/missing.music", "no audio file \"Audio/missing.music\""},
        {"Audio/broken.sfx#a",
         "Audio/broken.sfx:2: duration needs a number from 0.01 to 10, got \"long\" (and 1 more)"},
        {"Audio/folder.music", "no audio file \"Audio/folder.music\""},
        {"Audio/empty.music", "Audio/empty.music: no voices in the file; start one with \"voice NAME\""},
        {"Audio/fx.sfx", "audio clip \"Audio/fx.sfx" + form},
        {"Audio/fx.sfx#", "audio clip \"Audio/fx.sfx#" + form},
        {"Audio/theme.music#lead", "audio clip \"Audio/theme.music#lead" + form},
        {"Audio/fx.wav#coin", "audio clip \"Audio/fx.wav#coin" + form},
        {"../fx.sfx#coin", "asset path \"../fx.sfx\" must not leave the content folder"},
    };
    for (const auto& [path, message] : cases) {
        // Cleared for each case, so a message left by the one before cannot satisfy the check.
        error.clear();
        EXPECT_EQ(AudioClip::loadAsset(world.assets(), path, error), nullptr) << path;
        EXPECT_EQ(error, message) << path;
    }
}

TEST(AudioSource, SceneFileSetsItsFieldsAndPlayOnAwakeStartsIt) {
    // The fixture's setup does not run for a plain TEST, so the driver is chosen here again.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    TempAssets assets;
    assets.write("Audio/fx.sfx", "sound coin\n    duration 0.3\n");
    assets.write("Scenes/Main Menu.json", R"({"objects": [
        {"name": "Music", "components": [{"type": "AudioSource", "clip": "Audio/fx.sfx#coin", "playOnAwake": true,
                                          "loop": true, "volume": 0.5, "mute": true}]},
        {"name": "Quiet", "components": [{"type": "AudioSource", "clip": "Audio/fx.sfx#coin"}]}
    ]})");
    World world(assets.root());
    world.addSystem<Audio>(world);
    ASSERT_TRUE(world.loadSceneNow("Main Menu"));
    auto* music = world.findByName("Music")->get<AudioSource>();
    // No frame has run since the load, so the start belongs to loading the scene.
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(music->loop);
    EXPECT_EQ(music->volume, 0.5f);
    EXPECT_TRUE(music->mute);
    EXPECT_EQ(music->clip->name(), "coin");
    EXPECT_FALSE(world.findByName("Quiet")->get<AudioSource>()->isPlaying());

    // 20 frames are 0.4 s, one turn of the 0.3 s clip and 0.1 s more. Mute does not hold the
    // position.
    testing_support::runFrames(world, 20, 0.02);
    EXPECT_NEAR(music->time(), 0.1, 1e-9) << "looped round once";
    // Stops the source by method name, as a call that does not know its type would.
    EXPECT_TRUE(Registry::send(music->object(), "stop"));
    EXPECT_FALSE(music->isPlaying());
}

} // namespace
