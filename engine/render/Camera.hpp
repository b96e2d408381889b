#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"

namespace engine {

// An orthographic view of the world from its object's position. The first active, enabled Camera in
// creation order is the one the renderer draws through; with none, a default view at the origin.
// Scripts may change lensSize every frame: the next drawing uses the new value.
class Camera : public Component {
public:
    // Half the height of the view in world units; the width follows the screen's aspect ratio.
    float lensSize = 5;
    // The object the camera follows (in the renderer's late frame); none leaves it where it is.
    Ref<Object> target;
    // How fast the camera closes on its target, per second (each second the remaining gap shrinks by
    // a factor of e^followSmoothing); 0 snaps to the target every frame.
    float followSmoothing = 0;
    // Added to the target's position to give the point the camera follows, world units.
    Vec2 offset;
    // The view is kept inside this world rectangle (x, y the bottom-left corner); a zero-sized rect
    // leaves a fixed camera free and keeps a following one inside the scene's terrain rectangle (free
    // in a scene without terrain). A view larger than the rect is centred on it.
    Rect bounds;
    // What the screen is cleared to behind the sprites.
    Color backgroundColor{0, 0, 0, 1};

    // Moves the camera's object toward its target's drawn position (dt game seconds; drawOffset is
    // how far the target's drawing is shifted from its position, see PoseInterpolator).
    void follow(float dt, Vec2 targetDrawOffset);
    // The centre of the view for a screen of this aspect ratio (width / height), bounds applied;
    // ownDrawOffset shifts a camera that rides on a moving body along with that body's drawing.
    Vec2 viewCenter(float aspect, Vec2 ownDrawOffset = {}) const;
};

} // namespace engine
