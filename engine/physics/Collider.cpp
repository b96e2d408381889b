/*
 * Holds the engine side of a collider: its settings, its placement math and the helpers that build
 * outlines. Enabling attaches it to the Physics service and disabling detaches it. In between,
 * body_ is what tells the setters whether there is something to update: surface changes go to
 * refreshSurface, outline changes to reshape. With no body_ they just store the value.
 */
#include "engine/physics/Collider.hpp"

#include "engine/core/World.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/PhysicsBody.hpp"
#include "engine/physics/Rigidbody.hpp"

#include <cmath>

namespace engine {

// Scales first, then turns, then shifts. With scale (2, 1), a quarter turn and position (5, 0),
// the local point (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
Vec2 ColliderPlacement::apply(Vec2 local) const {
    const float c = std::cos(rotation), s = std::sin(rotation);
    const Vec2 p{local.x * scale.x, local.y * scale.y};
    return {position.x + c * p.x - s * p.y, position.y + s * p.x + c * p.y};
}

// Rotations are compared as plain numbers, so angles a full turn apart count as different.
bool ColliderPlacement::near(const ColliderPlacement& o) const {
    constexpr float tolerance = 1e-5f;
    auto close = [](float a, float b) { return std::fabs(a - b) <= tolerance; };
    return close(position.x, o.position.x) && close(position.y, o.position.y) &&
           close(rotation, o.rotation) && close(scale.x, o.scale.x) && close(scale.y, o.scale.y);
}

// Physics keeps pointers to this collider, so it must let go of them before the memory does.
Collider::~Collider() {
    if (physics_)
        physics_->forget(*this);
}

void Collider::setTrigger(bool trigger) {
    if (trigger == isTrigger_)
        return;
    isTrigger_ = trigger;
    if (body_)
        physics_->refreshSurface(*this);
}

void Collider::setOffset(Vec2 offset) {
    if (offset == offset_)
        return;
    offset_ = offset;
    shapeChanged();
}

void Collider::setFriction(float friction) {
    friction_ = friction;
    if (body_)
        physics_->refreshSurface(*this);
}

void Collider::setBounciness(float bounciness) {
    bounciness_ = bounciness;
    if (body_)
        physics_->refreshSurface(*this);
}

// While attached, the body's own record answers, and it may be null for a still body. Otherwise
// the object and its ancestors are searched.
Rigidbody* Collider::attachedRigidbody() const {
    if (body_)
        return body_->rigidbody;
    return object().getInParent<Rigidbody>();
}

void Collider::shapeChanged() {
    if (body_)
        physics_->reshape(*this);
}

ShapePiece Collider::boxPiece(Vec2 center, float halfWidth, float halfHeight, float radians) {
    const float cs = std::cos(radians), sn = std::sin(radians);
    ShapePiece piece;
    piece.kind = ShapePiece::Kind::polygon;
    piece.count = 4;
    // Listed counter-clockwise; turning and shifting them keeps that order.
    const Vec2 corners[4] = {{-halfWidth, -halfHeight},
                             {halfWidth, -halfHeight},
                             {halfWidth, halfHeight},
                             {-halfWidth, halfHeight}};
    for (std::size_t i = 0; i < 4; ++i)
        piece.points[i] = {center.x + cs * corners[i].x - sn * corners[i].y,
                           center.y + sn * corners[i].x + cs * corners[i].y};
    return piece;
}

ShapePiece Collider::circlePiece(Vec2 center, float radius) {
    ShapePiece piece;
    piece.kind = ShapePiece::Kind::circle;
    piece.count = 1;
    piece.points[0] = center;
    // A NaN radius fails the comparison in validExtent and so becomes minExtent as well.
    piece.radius = validExtent(radius);
    return piece;
}

void Collider::addBox(const ColliderPlacement& at, Vec2 center, Vec2 size, std::vector<ShapePiece>& out) {
    // A box is symmetric: the scale's size matters, not its sign.
    const float hx = validExtent(std::fabs(size.x * at.scale.x)) / 2;
    // The minimum applies to the full extent before halving, so a flat box still keeps a half
    // height of 0.005.
    const float hy = validExtent(std::fabs(size.y * at.scale.y)) / 2;
    out.push_back(boxPiece(at.apply(center), hx, hy, at.rotation));
}

void Collider::onEnabled() {
    // Set before the service is looked up, so the collider counts as running even in a world
    // without physics.
    running_ = true;
    if (auto* physics = world().service<Physics>())
        physics->attach(*this);
}

void Collider::onDisabled() {
    running_ = false;
    if (body_)
        physics_->detach(*this);
}

void Collider::onRemoved() {
    // Exits still waiting (the object was deactivated first) go out while this collider exists.
    if (auto* physics = world().service<Physics>())
        physics->deliverContacts();
}

} // namespace engine
