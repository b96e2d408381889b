/*
 * Works out where a sprite renderer appears in the world and how much room it takes. spritePose
 * turns the object's transform and flip flags into one pose, and spriteBounds applies that pose to
 * drawnSize and the sprite's pivot to get a box. bounds chains the two without a draw offset, so
 * it describes the picture at the object's own position.
 */
#include "engine/render/SpriteRenderer.hpp"

#include "engine/core/Object.hpp"
#include "engine/render/SpriteGeometry.hpp"
#include "engine/scene/Registry.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

SpritePose spritePose(const SpriteRenderer& renderer, Vec2 drawOffset) {
    const Transform& t = renderer.transform();
    const Vec3 scale = t.lossyScale();
    const Vec3 position = t.position();
    return {position.xy() + drawOffset,
            position.z,
            t.rotation(),
            {renderer.flipX ? -scale.x : scale.x, renderer.flipY ? -scale.y : scale.y}};
}

// For a 2 by 1 picture with a centred pivot, scale 1 and a rotation of 90 degrees, the corners at
// x -1 and 1, y -0.5 and 0.5 turn into a box 1 wide and 2 high.
Rect spriteBounds(const SpriteRenderer& renderer, const SpritePose& pose) {
    const Vec2 size = renderer.drawnSize();
    const Vec2 pivot = renderer.sprite ? renderer.sprite->pivot : Vec2{0.5f, 0.5f};
    // The picture's corners around its pivot, scaled (a flip only mirrors them), then rotated.
    const float left = -pivot.x * size.x * pose.scale.x, right = (1 - pivot.x) * size.x * pose.scale.x;
    const float bottom = -pivot.y * size.y * pose.scale.y, top = (1 - pivot.y) * size.y * pose.scale.y;
    const float c = std::cos(pose.rotation * degToRad), s = std::sin(pose.rotation * degToRad);
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    // All four corners are compared because a negative scale swaps left with right or bottom with
    // top, and rotation can make any corner the outermost.
    for (Vec2 corner : {Vec2{left, bottom}, Vec2{right, bottom}, Vec2{left, top}, Vec2{right, top}}) {
        const Vec2 p{corner.x * c - corner.y * s, corner.x * s + corner.y * c};
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {pose.position.x + minX, pose.position.y + minY, maxX - minX, maxY - minY};
}

Vec2 SpriteRenderer::drawnSize() const {
    // The sprite's own size is used only when both axes are zero.
    if (size.x != 0 || size.y != 0)
        return size;
    return sprite ? sprite->worldSize() : Vec2{};
}

Rect SpriteRenderer::bounds() const {
    return spriteBounds(*this, spritePose(*this));
}

ENGINE_REGISTER(SpriteRenderer) {
    t.field("sprite", &SpriteRenderer::sprite);
    t.field("color", &SpriteRenderer::color);
    t.field("sortingOrder", &SpriteRenderer::sortingOrder);
    t.field("tiling", &SpriteRenderer::tiling);
    t.field("flipX", &SpriteRenderer::flipX);
    t.field("flipY", &SpriteRenderer::flipY);
    t.field("size", &SpriteRenderer::size);
    t.field("parallax", &SpriteRenderer::parallax);
}

} // namespace engine
