#pragma once

#include "engine/input/Input.hpp"

#include <string>

struct _SDL_Joystick;

namespace engine {

// A game controller made by SDL with no hardware behind it (input scripts and tests drive the game's
// gamepad path with it). Once attached, SDL announces it as plugged in; buttons and stick values set
// here reach the game as SDL's controller events when SDL next pumps its events (the next frame). It
// needs the game-controller subsystem (Input::startGamepads); it is unplugged when destroyed.
class VirtualGamepad {
public:
    VirtualGamepad() = default;
    ~VirtualGamepad() { detach(); }
    VirtualGamepad(const VirtualGamepad&) = delete;
    VirtualGamepad& operator=(const VirtualGamepad&) = delete;

    // Plugs the pad in; false, with error() set, when SDL cannot. True when it is attached already.
    bool attach();
    // Unplugs it (nothing when it is not attached).
    void detach();
    bool attached() const { return joystick_ != nullptr; }
    // A button goes down or up.
    void setButton(GamepadButton button, bool down);
    // The left stick, -1..1 with y up.
    void setStick(float x, float y);
    const std::string& error() const { return error_; }

private:
    _SDL_Joystick* joystick_ = nullptr;
    std::string error_;
};

} // namespace engine
