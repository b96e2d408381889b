/*
 * Builds a capsule from two end circles and a box between them, all in the body's frame. Setters
 * store the new value and call shapeChanged, which has an attached collider reshaped.
 */
#include "engine/physics/CapsuleCollider.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

void CapsuleCollider::setSize(Vec2 size) {
    if (size == size_)
        return;
    size_ = size;
    shapeChanged();
}

void CapsuleCollider::setDirection(CapsuleDirection direction) {
    if (direction == direction_)
        return;
    direction_ = direction;
    shapeChanged();
}

void CapsuleCollider::buildShape(const ColliderPlacement& at, std::vector<ShapePiece>& out) const {
    // Scale is applied to the width and height before the radius is taken, so the ends stay round
    // under uneven scale.
    const float width = validExtent(std::fabs(size_.x * at.scale.x));
    const float height = validExtent(std::fabs(size_.y * at.scale.y));
    const bool vertical = direction_ == CapsuleDirection::vertical;
    const float along = vertical ? height : width;
    // A vertical 0.5 by 1 capsule gets radius 0.25 and a straight part of 0.5, with circle centres
    // 0.25 either side of the middle. Laid horizontal, the same size has along 0.5 and straight 0:
    // a circle.
    const float radius = std::min(along, vertical ? width : height) / 2;
    const float straight = along - 2 * radius;
    const Vec2 center = at.apply(offset());
    // The axis starts along x, so a vertical capsule adds a quarter turn; the box's half width
    // then lies along the capsule too.
    const float angle = at.rotation + (vertical ? 3.14159265f / 2 : 0);
    const Vec2 axis{std::cos(angle), std::sin(angle)};
    out.push_back(circlePiece(center - axis * (straight / 2), radius));
    out.push_back(circlePiece(center + axis * (straight / 2), radius));
    // Always three pieces, so a resize changes them in place; a round capsule keeps a box inside its circle.
    if (straight >= minExtent)
        out.push_back(boxPiece(center, straight / 2, radius, angle));
    else
        out.push_back(boxPiece(center, radius * 0.7f, radius * 0.7f, angle));
}

void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
    describeCollider(t);
    t.field("size", &CapsuleCollider::size_, checkSize);
    t.field("direction", &CapsuleCollider::direction_);
}

ENGINE_REGISTER(CapsuleCollider) {
    CapsuleCollider::describe(t);
}

} // namespace engine
