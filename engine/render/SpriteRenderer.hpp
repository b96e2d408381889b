#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"
#include "engine/render/Sprite.hpp"

#include <memory>

namespace engine {

// Draws a sprite at its object's transform: tinted, flipped by a negative scale, rotated, in sorting
// order (higher draws on top). Disable it to hide the picture and keep the object.
//
// Drawing order: sortingOrder (lower first), then depth (larger z first, so nearer objects cover
// farther ones), then creation order.
class SpriteRenderer : public Component {
public:
    std::shared_ptr<const Sprite> sprite;
    Color color;          // tint, alpha included
    int sortingOrder = 0; // higher draws later
    Vec2 tiling{1, 1};    // repeats of the picture across its drawn size (terrain runs)
    bool flipX = false;
    bool flipY = false;
    // Drawn size in the object's local units (before its scale); zero means the picture's own size.
    Vec2 size;
    // How much the picture follows the camera on each axis: 0 stays in the world, 1 stays on screen,
    // between is a distant layer that drifts slower than the ground. It shows at its own position when
    // the view is centred there, so a far hill is placed where the player should see it.
    Vec2 parallax;

    void setSprite(std::shared_ptr<const Sprite> s) { sprite = std::move(s); }
    // The drawn rectangle in world units (axis-aligned box around the rotated picture); an empty rect
    // at the object's position when there is no sprite.
    Rect bounds() const;
    // The drawn size in local units before scale: size, or the sprite's world size; zero without one.
    Vec2 drawnSize() const;
};

} // namespace engine
