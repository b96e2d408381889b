#pragma once

#include "engine/core/Math.hpp"

namespace engine {
class Canvas;
}

// Where a finger is on a canvas, in the canvas's world coordinates: the sticks' touch-position helper.
class JoystickTouch {
public:
    // The world position on the canvas of the touch at touchIndex in the platform's touch list: on an
    // overlay canvas the touch's screen position (y up, depth 0), on a camera canvas the point under it
    // on the canvas's plane. Zero without input or for an index outside the list.
    static engine::Vec3 TouchPosition(const engine::Canvas& canvas, int touchIndex);
};
