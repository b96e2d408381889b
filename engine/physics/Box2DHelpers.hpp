#pragma once

// Inside the physics module only: turning engine shapes into Box2D's, and small Box2D helpers.

#include "engine/physics/Collider.hpp"

#include <box2d/box2d.h>
#include <optional>
#include <variant>
#include <vector>

namespace engine {

// One Box2D shape, by value.
using Shape = std::variant<b2CircleShape, b2PolygonShape, b2EdgeShape>;

// The shape as Box2D's base type.
b2Shape* shapeOf(Shape& s);
// The Box2D shapes of a collider's pieces; pieces Box2D would reject (too small, not finite) are left out.
std::vector<Shape> shapesOf(const std::vector<ShapePiece>& pieces);
// The collider a fixture belongs to.
inline Collider* colliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider*>(f->GetUserData().pointer);
}
// Wakes the bodies touching this one, so the contacts that should come back after a change are
// evaluated at the next step even where a sleeping body would not look.
inline void wakeTouching(b2Body* body) {
    for (b2ContactEdge* e = body->GetContactList(); e; e = e->next)
        e->other->SetAwake(true);
    body->SetAwake(true);
}

// Box2D's area query callback, from a function returning whether to go on.
template <class F> class QueryAdapter : public b2QueryCallback {
public:
    explicit QueryAdapter(F f) : f_(std::move(f)) {}
    bool ReportFixture(b2Fixture* fixture) override { return f_(fixture); }

private:
    F f_;
};

} // namespace engine
