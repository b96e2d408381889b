#include "engine/input/VirtualGamepad.hpp"

#include <SDL.h>
#include <cmath>

namespace engine {

namespace {

SDL_GameControllerButton sdlButton(GamepadButton button) {
    switch (button) {
    case GamepadButton::south:
        return SDL_CONTROLLER_BUTTON_A;
    case GamepadButton::east:
        return SDL_CONTROLLER_BUTTON_B;
    case GamepadButton::start:
        return SDL_CONTROLLER_BUTTON_START;
    case GamepadButton::dpadUp:
        return SDL_CONTROLLER_BUTTON_DPAD_UP;
    case GamepadButton::dpadDown:
        return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    case GamepadButton::dpadLeft:
        return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    case GamepadButton::dpadRight:
        return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    }
    return SDL_CONTROLLER_BUTTON_INVALID;
}

Sint16 sdlAxis(float value) {
    return static_cast<Sint16>(std::lround(clamp(value, -1, 1) * 32767.0f));
}

} // namespace

bool VirtualGamepad::attach() {
    if (joystick_)
        return true;
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        error_ = "gamepads are not started in this run";
        return false;
    }
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    // A pad with every standard control is a game controller at once, without a mapping.
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual gamepad";
    const int deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
    if (deviceIndex < 0) {
        error_ = std::string("SDL cannot attach a virtual gamepad: ") + SDL_GetError();
        return false;
    }
    // Values are set through an open joystick; the game opens its own controller on the pad too.
    joystick_ = SDL_JoystickOpen(deviceIndex);
    if (!joystick_) {
        error_ = std::string("SDL cannot open the virtual gamepad: ") + SDL_GetError();
        SDL_JoystickDetachVirtual(deviceIndex);
        return false;
    }
    return true;
}

void VirtualGamepad::detach() {
    if (!joystick_)
        return;
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        SDL_JoystickClose(joystick_);
        // The device index may have moved as other pads came and went: find it by its instance.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
    }
    joystick_ = nullptr;
}

void VirtualGamepad::setButton(GamepadButton button, bool down) {
    if (joystick_)
        SDL_JoystickSetVirtualButton(joystick_, sdlButton(button), down ? 1 : 0);
}

void VirtualGamepad::setStick(float x, float y) {
    if (!joystick_)
        return;
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, sdlAxis(x));
    // SDL's y grows downwards.
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, sdlAxis(-y));
}

} // namespace engine
