#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

#include <memory>

namespace engine {
class AudioSource;
class PreferenceStore;
class Slider;
class UiImage;
struct Sprite;
} // namespace engine

// The settings screen: a slider for the stick layout (with a preview of the two stick pictures) and
// a slider for the volume. Both values are stored every frame, and the volume is applied to the
// scene's music at once. The class-wide reads are how the rest of the game gets the settings.
class Settings : public engine::Script {
public:
    // Stick layout: 0 or 1 (see GetJoystickPosition).
    engine::Ref<engine::Slider> joystickSlider;
    // Left and right pictures of the layout preview.
    engine::Ref<engine::UiImage> joystickLeft;
    engine::Ref<engine::UiImage> joystickRight;
    // Pictures of the movement stick and of the jump stick.
    std::shared_ptr<const engine::Sprite> joystickHorizontal;
    std::shared_ptr<const engine::Sprite> joystickVertical;
    // Volume of music and sounds, 0 to 1.
    engine::Ref<engine::Slider> volumeSlider;
    // The music player's audio source, found on the first frame; null when the scene has no music.
    engine::Ref<engine::AudioSource> myAudioSource;

    static constexpr const char* SETTINGS_JOYSTICK_POSITION = "SETTINGS_JOYSTICK_POSITION";
    static constexpr const char* SETTINGS_VOLUME = "SETTINGS_VOLUME";
    // The volume of a fresh install.
    static constexpr float DEFAULT_VOLUME = 0.75f;

    // The stored stick layout, 0 when absent. 1: the player moves with Joystick2 and jumps with
    // Joystick1; any other value: the reverse.
    static int GetJoystickPosition(engine::PreferenceStore& prefs);
    // The stored volume, clamped to 0..1; DEFAULT_VOLUME when absent.
    static float GetVolume(engine::PreferenceStore& prefs);

protected:
    void onFirstFrame() override;
    void onFrame() override;
};
