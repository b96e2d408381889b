#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"
#include "engine/scene/LoadContext.hpp"

#include <array>

namespace engine {

// Where a canvas sits. overlay: over the whole screen; its world space is screen pixels with the origin
// at the bottom-left and y up. camera: in the world, filling the active camera's view (it follows the
// camera); its world space is world units, and it is drawn through the renderer's worldToScreen.
enum class RenderMode { overlay, camera };
// How canvas units relate to screen pixels. constantPixelSize: scaleFactor pixels per unit.
// scaleWithScreenSize: the canvas keeps referenceResolution, matched to the screen's width (0), height
// (1) or a blend of the two (matchWidthOrHeight).
enum class CanvasScaling { constantPixelSize, scaleWithScreenSize };

template <> struct EnumNames<RenderMode> { static constexpr std::array names{"overlay", "camera"}; };
template <> struct EnumNames<CanvasScaling> {
    static constexpr std::array names{"constantPixelSize", "scaleWithScreenSize"};
};

// The root of a tree of UI elements (UiRect children with graphics and controls). A root canvas places
// its own object: it owns its transform (position and scale) while it is active, so move its elements,
// not the canvas. Disabling the component hides the canvas and stops its pointer events while the
// object stays active and its scripts can still be found.
//
// A canvas inside another canvas's tree is a plain element for layout (give it a UiRect); disabling it
// hides its subtree. Only root canvases sort by sortingOrder.
class Canvas : public Component {
public:
    // Over the screen, or in the camera's view.
    RenderMode renderMode = RenderMode::overlay;
    // Root canvases draw in this order (higher on top; equal ones in creation order).
    int sortingOrder = 0;
    // How canvas units become screen pixels.
    CanvasScaling scaling = CanvasScaling::constantPixelSize;
    // constantPixelSize: screen pixels per canvas unit.
    float scaleFactor = 1;
    // scaleWithScreenSize: the canvas size the layout was made for, canvas units.
    Vec2 referenceResolution{800, 600};
    // scaleWithScreenSize: 0 matches the width, 1 the height, between blends them (logarithmically).
    float matchWidthOrHeight = 0;
    // A menu: arrows, Tab and a gamepad move a visible focus over its controls, Enter, Space or A press
    // the focused one, Escape or B the button marked back. The topmost such canvas that has a control
    // taking input gets the keys.
    bool keyNavigation = false;

    // Places the canvas for the current screen and camera: its size, scale and transform.
    void refresh();
    // Screen pixels per canvas unit, as of the last refresh.
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // The canvas's size in canvas units, as of the last refresh.
    Vec2 size() const { return size_; }
    // True when no canvas sits above this one.
    bool isRoot() const;
    // The root canvas of this canvas's tree (itself when it is a root).
    const Canvas& root() const;

    // A world point on this canvas's tree in screen pixels (origin top-left, y down).
    Vec2 worldToScreen(Vec2 world) const;
    // A screen pixel on the canvas's plane in world coordinates: for a pointer on an overlay canvas its
    // position (y up, depth 0); on a camera canvas the point under it in the world, at the canvas's depth.
    Vec3 screenToWorld(Vec2 screen) const;

private:
    float pixelsPerUnit_ = 1;
    Vec2 size_{1280, 720};
};

} // namespace engine
