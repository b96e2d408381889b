#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

#include <optional>

namespace engine {

class Canvas;

// The rectangle of a UI element, placed in its parent's rectangle (or its canvas) by anchors.
//
// anchorMin and anchorMax are fractions (0..1) of the parent's rectangle, from its bottom-left; the
// element's size is the span between them plus sizeDelta; its pivot (a fraction of its own size) sits at
// anchoredPosition from the point between the anchors chosen by the pivot. Units are canvas units, y up.
// Equal anchors keep a fixed size around a point of the parent; spread anchors stretch with it.
//
// The layout writes the object's local position. A script that moves the object instead (through its
// transform) moves anchoredPosition with it, so both ways of placing an element work.
class UiRect : public Component {
public:
    // Lower-left anchor, a fraction of the parent's rectangle.
    Vec2 anchorMin{0.5f, 0.5f};
    // Upper-right anchor, a fraction of the parent's rectangle.
    Vec2 anchorMax{0.5f, 0.5f};
    // The point of this rectangle placed by anchoredPosition, a fraction of its size.
    Vec2 pivot{0.5f, 0.5f};
    // The pivot's offset from its anchor point, canvas units.
    Vec2 anchoredPosition;
    // The size beyond the span between the anchors, canvas units (the size itself for equal anchors).
    Vec2 sizeDelta{100, 100};

    // The rectangle's size in canvas units, as of the last layout.
    Vec2 size() const { return size_; }
    // The rectangle in the object's own space (x, y is its bottom-left, relative to the pivot).
    Rect localRect() const { return {-pivot.x * size_.x, -pivot.y * size_.y, size_.x, size_.y}; }
    // Lays out this element and the elements above it up to the canvas, then gives the rectangle in
    // screen pixels (origin top-left, y down): the box around its corners, scale and rotation included.
    Rect screenRect();
    // The rectangle's corners on screen from the last layout, without laying out again.
    Rect lastScreenRect() const;
    // The nearest canvas above or on this element, or null.
    Canvas* canvas() const;

    // Places this element in its parent's current rectangle (the UI system calls it top-down).
    void layout();

private:
    Vec2 size_{100, 100};
    // The local position the layout last wrote, to see when a script moved the object.
    std::optional<Vec2> written_;
};

} // namespace engine
