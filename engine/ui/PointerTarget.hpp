#pragma once

#include "engine/input/Input.hpp"

namespace engine {

// A component that takes pointer events from the UI system. A pointer's down goes to the topmost UI
// element under it (a UiRect with a raycast-target graphic, or its nearest ancestor with a pointer
// target); all of that pointer's drags and its up go to the same object, for several pointers at once.
// A game script may inherit Script and PointerTarget.
class PointerTarget {
public:
    virtual ~PointerTarget();
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
};

} // namespace engine
