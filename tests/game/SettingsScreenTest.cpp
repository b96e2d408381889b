/*
 * Checks that the settings screen loads its two sliders from the preference store, writes them
 * back each frame, and applies them to the preview pictures and the music volume. SettingsScreen
 * builds the whole screen in code with its own store and world; tests change the store or the
 * sliders, run a frame and compare. Stored values are read on the first frame, so a test has to
 * set them before it. The last tests check reading an edited store and running with parts absent.
 */
#include "Scripts/LevelMusic.hpp"
#include "Scripts/Settings.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Slider.hpp"
#include "support/TestWorld.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using engine::PreferenceStore;
using testing_support::runFrames;
using testing_support::TempAssets;

namespace {

constexpr double frameSeconds = 0.02;

// The settings screen built in code: its two sliders as the scene has them (the stick layout in whole
// numbers 0 to 1 unless a test asks for fractions), the two preview pictures, and the scene's music.
struct SettingsScreen {
    explicit SettingsScreen(bool wholeLayout = true) {
        world.setService<PreferenceStore>(&prefs);
        auto& musicObject = world.create("Music");
        music = &musicObject.add<engine::AudioSource>();
        music->loop = true;
        auto& player = musicObject.add<LevelMusic>();
        engine::Pcm pcm;
        // The samples are all zero, as only the volume of the source matters here.
        pcm.samples.assign(engine::synthSampleRate * 2 * 10, 0);
        player.MainAudio = std::make_shared<const engine::AudioClip>("menu", std::move(pcm));

        auto& screen = world.create("Settings");
        joystickSlider = &world.create("JoystickSlider", &screen).add<engine::Slider>();
        joystickSlider->wholeNumbers = wholeLayout;
        volumeSlider = &world.create("VolumeSlider", &screen).add<engine::Slider>();
        left = &world.create("Left", &screen).add<engine::UiImage>();
        right = &world.create("Right", &screen).add<engine::UiImage>();
        settings = &screen.add<Settings>();
        // The pointers are set after the component is added but before the first frame, when
        // Settings first uses them.
        settings->joystickSlider = joystickSlider;
        settings->volumeSlider = volumeSlider;
        settings->joystickLeft = left;
        settings->joystickRight = right;
        settings->joystickHorizontal = movement;
        settings->joystickVertical = jump;
    }
    void frame() { runFrames(world, 1, frameSeconds); }
    // Both pictures are checked, so a half-finished swap matches neither this nor movementOnRight.
    // The sprites are compared by pointer, which is why two blank ones will do.
    bool movementOnLeft() const { return left->sprite == movement && right->sprite == jump; }
    bool movementOnRight() const { return right->sprite == movement && left->sprite == jump; }

    // The order matters: the store's file lies in the assets folder and the world uses the store,
    // so the world is destroyed first and the folder last.
    TempAssets assets;
    PreferenceStore prefs{assets.root() / "prefs.db"};
    engine::World world{assets.root()};
    engine::Audio& audio = world.addSystem<engine::Audio>(world, engine::AudioOptions{.silent = true});
    std::shared_ptr<const engine::Sprite> movement = std::make_shared<engine::Sprite>();
    std::shared_ptr<const engine::Sprite> jump = std::make_shared<engine::Sprite>();
    engine::AudioSource* music = nullptr;
    engine::Slider* joystickSlider = nullptr;
    engine::Slider* volumeSlider = nullptr;
    engine::UiImage* left = nullptr;
    engine::UiImage* right = nullptr;
    Settings* settings = nullptr;
};

TEST(SettingsScreen, FreshInstallShowsMovementOnTheRightAndThreeQuarterVolume) {
    SettingsScreen s;
    // Read before any frame has run, so these values are the defaults and nothing has been stored
    // yet.
    EXPECT_EQ(Settings::GetJoystickPosition(s.prefs), 0);
    EXPECT_FLOAT_EQ(Settings::GetVolume(s.prefs), 0.75f);
    s.frame();
    EXPECT_EQ(s.joystickSlider->value, 0);
    EXPECT_FLOAT_EQ(s.volumeSlider->value, 0.75f);
    EXPECT_TRUE(s.movementOnRight());
    // The fallback of -1 tells a stored 0 from a missing key: the first frame writes the defaults
    // to the store.
    EXPECT_EQ(s.prefs.getInt("SETTINGS_JOYSTICK_POSITION", -1), 0);
    EXPECT_FLOAT_EQ(s.prefs.getFloat("SETTINGS_VOLUME", -1), 0.75f);
    EXPECT_FLOAT_EQ(s.music->volume, 0.75f);
}

TEST(SettingsScreen, SlidersStartFromTheStoredValues) {
    SettingsScreen s;
    s.prefs.setInt("SETTINGS_JOYSTICK_POSITION", 1);
    s.prefs.setFloat("SETTINGS_VOLUME", 0.4f);
    s.frame();
    EXPECT_EQ(s.joystickSlider->value, 1);
    EXPECT_FLOAT_EQ(s.volumeSlider->value, 0.4f);
    EXPECT_TRUE(s.movementOnLeft());
    EXPECT_FLOAT_EQ(s.music->volume, 0.4f);
}

TEST(SettingsScreen, MovingTheSlidersStoresThemAndSetsTheMusicVolumeInTheSameFrame) {
    SettingsScreen s;
    s.frame();
    s.volumeSlider->setValue(0.2f);
    s.joystickSlider->setValue(1);
    s.frame();
    EXPECT_FLOAT_EQ(s.music->volume, 0.2f);
    EXPECT_FLOAT_EQ(Settings::GetVolume(s.prefs), 0.2f);
    EXPECT_EQ(Settings::GetJoystickPosition(s.prefs), 1);
    EXPECT_TRUE(s.movementOnLeft());

    // Every frame writes both values again: whatever else changed the store is overwritten.
    s.prefs.setFloat("SETTINGS_VOLUME", 0.9f);
    s.prefs.setInt("SETTINGS_JOYSTICK_POSITION", 7);
    s.frame();
    EXPECT_FLOAT_EQ(Settings::GetVolume(s.prefs), 0.2f);
    EXPECT_EQ(Settings::GetJoystickPosition(s.prefs), 1);

    // The next scene's music starts at the stored volume.
    SettingsScreen next;
    // The second screen has its own store, so the volume is carried over by hand, as a shared
    // store would do.
    next.prefs.setFloat("SETTINGS_VOLUME", Settings::GetVolume(s.prefs));
    next.frame();
    EXPECT_FLOAT_EQ(next.music->volume, 0.2f);
}

TEST(SettingsScreen, FractionalLayoutPreviewsTheLeftLayoutButStoresZero) {
    SettingsScreen s(false);
    s.frame();
    // At 0.6 the preview already shows movement on the left, while the stored whole number is 0:
    // the fraction is cut off, not rounded. With whole numbers switched on the slider has no such
    // value and the two agree.
    s.joystickSlider->setValue(0.6f);
    s.frame();
    EXPECT_TRUE(s.movementOnLeft());
    EXPECT_EQ(Settings::GetJoystickPosition(s.prefs), 0);
}

TEST(SettingsScreen, VolumeReadsBackInRangeFromAnEditedStore) {
    TempAssets assets;
    PreferenceStore prefs(assets.root() / "prefs.db");
    // Finite values are held between 0 and 1, so 7 reads as 1 and -2 as 0. Infinity is not clamped
    // to 1 but gives the default of 0.75.
    const std::vector<std::pair<float, float>> stored = {
        {7, 1}, {-2, 0}, {0, 0}, {0.5f, 0.5f}, {std::numeric_limits<float>::infinity(), 0.75f}};
    for (const auto& [value, read] : stored) {
        prefs.setFloat("SETTINGS_VOLUME", value);
        EXPECT_FLOAT_EQ(Settings::GetVolume(prefs), read) << value;
    }
    // Text under either key gives the default as well, 0.75 for the volume and 0 for the layout.
    prefs.setString("SETTINGS_VOLUME", "loud");
    EXPECT_FLOAT_EQ(Settings::GetVolume(prefs), 0.75f);
    prefs.setString("SETTINGS_JOYSTICK_POSITION", "left");
    EXPECT_EQ(Settings::GetJoystickPosition(prefs), 0);
}

TEST(SettingsScreen, WorksWithoutMusicOrStore) {
    engine::World world;
    auto& screen = world.create("Settings");
    auto& volume = world.create("Volume", &screen).add<engine::Slider>();
    auto& settings = screen.add<Settings>();
    // Only the volume slider is connected. The layout slider, the pictures, the store and the
    // audio are all absent, and three frames have to pass without any of them.
    settings.volumeSlider = &volume;
    runFrames(world, 3, frameSeconds);
    EXPECT_FALSE(settings.myAudioSource);
}

} // namespace
