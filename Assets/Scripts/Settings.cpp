/*
 * Loads the stored stick layout and volume into the two sliders on the first frame, then treats
 * the sliders as the source of truth. Each later frame redraws the layout preview from them,
 * writes their values back to the store and sets the music's volume. The load has to come before
 * the first write back, or the sliders' initial values would replace the player's settings.
 */
#include "Scripts/Settings.hpp"

#include "Scripts/LevelMusic.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/World.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Slider.hpp"

#include <algorithm>
#include <cmath>

ENGINE_REGISTER(Settings) {
    t.field("joystickSlider", &Settings::joystickSlider);
    t.field("joystickLeft", &Settings::joystickLeft);
    t.field("joystickRight", &Settings::joystickRight);
    t.field("joystickHorizontal", &Settings::joystickHorizontal);
    t.field("joystickVertical", &Settings::joystickVertical);
    t.field("volumeSlider", &Settings::volumeSlider);
}

int Settings::GetJoystickPosition(engine::PreferenceStore& prefs) {
    return prefs.getInt(SETTINGS_JOYSTICK_POSITION, 0);
}

float Settings::GetVolume(engine::PreferenceStore& prefs) {
    // An edited store may hold anything: keep the volume a gain the mixer understands.
    const float volume = prefs.getFloat(SETTINGS_VOLUME, DEFAULT_VOLUME);
    // The finite test comes first because clamp lets NaN through: a stored 3 gives 1, a stored NaN
    // gives 0.75.
    return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : DEFAULT_VOLUME;
}

void Settings::onFirstFrame() {
    if (auto* music = world().find<LevelMusic>())
        myAudioSource = music->object().get<engine::AudioSource>();
    auto* prefs = world().service<engine::PreferenceStore>();
    if (!prefs)
        return;
    if (joystickSlider)
        joystickSlider->setValue(static_cast<float>(GetJoystickPosition(*prefs)));
    if (volumeSlider)
        volumeSlider->setValue(GetVolume(*prefs));
}

void Settings::onFrame() {
    if (joystickSlider) {
        const float layout = joystickSlider->value;
        // Any value but 0 previews movement on the left and jump on the right; 0 swaps them.
        engine::UiImage* movement = layout != 0 ? joystickLeft.get() : joystickRight.get();
        engine::UiImage* jump = layout != 0 ? joystickRight.get() : joystickLeft.get();
        if (movement)
            movement->sprite = joystickHorizontal;
        if (jump)
            jump->sprite = joystickVertical;
    }
    auto* prefs = world().service<engine::PreferenceStore>();
    if (prefs && joystickSlider)
        prefs->setInt(SETTINGS_JOYSTICK_POSITION, static_cast<int>(joystickSlider->value));
    // Without a volume slider the stored volume and the music are both left as they are.
    if (!volumeSlider)
        return;
    if (prefs)
        prefs->setFloat(SETTINGS_VOLUME, volumeSlider->value);
    // Does not depend on the store, so the slider still drives the music when there is no
    // preference service.
    if (myAudioSource)
        myAudioSource->volume = volumeSlider->value;
}
