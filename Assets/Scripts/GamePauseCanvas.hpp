#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

class Menu;
class Settings;

// The pause canvas, a child of the level session. Escape or P, a gamepad's Start, the top bar's pause
// button, the window losing the focus or being minimised and the app going to the background pause
// the stage: game time stands still (time scale 0), every sound holds, and the canvas offers Resume,
// Restart stage, Level select, the volume and Quit to menu. Escape, P, Start or a gamepad's B resume.
//
// A stage pauses only while it is being played: the boy alive, no stage-end, revive or new-world
// canvas open, no way out of the stage under way. So pausing neither records nor loses a result, and
// leaving through the canvas goes the same way as the stage's own buttons (Menu), never recording.
class GamePauseCanvas : public engine::Script {
public:
    // The stage is paused.
    bool isPaused = false;
    // The volume row: a Settings script on the panel (its volume slider only).
    engine::Ref<Settings> volumeSettings;

    // Pauses, when the stage may be paused now.
    void Pause();
    // Gives back the time scale and the sounds, and closes the canvas.
    void Resume();
    // Resume, then the stage's own ways out: a fresh start of the stage, the level select, the menu.
    void RestartStage();
    void LevelSelect();
    void QuitToMenu();
    // True while the stage is being played (see above).
    bool CanPause();

protected:
    void onFrame() override;
    void onApplicationPause(bool paused) override;
    void onApplicationFocus(bool focused) override;
    void onRemoved() override;

private:
    void show(bool on);
    Menu* menu();

    // The time scale the stage ran at before the pause (a stage may run slower or faster).
    float timeScaleBefore_ = 1;
};
