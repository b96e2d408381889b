#pragma once

#include "engine/core/Math.hpp"

namespace engine {

class SpriteRenderer;

// Where and how a sprite renderer is drawn this frame: world position and depth, rotation (degrees,
// counter-clockwise) and scale with the flips folded into its signs.
struct SpritePose {
    Vec2 position;
    float z = 0;
    float rotation = 0;
    Vec2 scale{1, 1};
};

// The pose from the renderer's world transform and its flip flags, shifted by drawOffset.
SpritePose spritePose(const SpriteRenderer& renderer, Vec2 drawOffset = {});

// The axis-aligned world box around the drawn picture at a pose.
Rect spriteBounds(const SpriteRenderer& renderer, const SpritePose& pose);

} // namespace engine
