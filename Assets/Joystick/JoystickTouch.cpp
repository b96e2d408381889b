/*
 * Checks the index against the current touch list before reading it, then leaves the conversion
 * from screen to world to the canvas.
 */
#include "Joystick/JoystickTouch.hpp"

#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Canvas.hpp"

engine::Vec3 JoystickTouch::TouchPosition(const engine::Canvas& canvas, int touchIndex) {
    const engine::Input* input = canvas.world().service<engine::Input>();
    if (!input || touchIndex < 0 || touchIndex >= input->touchCount())
        return {};
    return canvas.screenToWorld(input->touch(touchIndex).position);
}
