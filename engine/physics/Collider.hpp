#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"
#include "engine/scene/Registry.hpp"

#include <array>
#include <cstdint>
#include <vector>

class b2Fixture;

namespace engine {

class Collider;
class Physics;
class Rigidbody;
class ContactBook;
struct PhysicsBody;

// A solid contact as one side's collision hooks see it.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    Collider* otherCollider = nullptr; // ours
    Rigidbody* rigidbody = nullptr;    // the other collider's body; null when it has none
    Vec2 normal;           // unit, from the other collider toward ours (up when we land on it); zero on exit
    Vec2 point;            // where the contact began, world units; zero on exit
    Vec2 relativeVelocity; // the other body's velocity minus ours, metres per second
};

// Where a collider's object sits on its body: position and rotation (radians) in the body's frame, and
// the object's scale. Maps the collider's own coordinates to the body's.
struct ColliderPlacement {
    Vec2 position;
    float rotation = 0;
    Vec2 scale{1, 1};
    Vec2 apply(Vec2 local) const;
    // Equal within a small tolerance, so rounding alone never rebuilds a shape.
    bool near(const ColliderPlacement& other) const;
};

// One piece of a collider's outline in its body's frame, metres. Polygons are convex, at most 8 corners.
struct ShapePiece {
    enum class Kind { circle, polygon, edge };
    Kind kind = Kind::polygon;
    std::array<Vec2, 8> points{}; // circle: its centre; polygon: its corners; edge: its two ends
    int count = 0;
    float radius = 0; // circles only
};

// The shape of an object for the physics system. With a Rigidbody on the object or an ancestor it is
// part of that body (placed by the object's transform below the body's object); without one it gets a
// still body of its own. Switch it off and on with setEnabled; contacts it loses send their exits.
// Its object's layer, with the project's collision matrix, decides what it meets.
//
// Setters work at any time, also from contact hooks: a new size or offset moves the contacts at the
// next step, and contacts that go on through the change send no exit and enter.
class Collider : public Component {
public:
    ~Collider() override;

    // A trigger meets others without pushing them and reports trigger enter/exit instead of collisions.
    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool trigger);
    // Shift of the shape from the object's position, in the object's own units (scaled with it).
    Vec2 offset() const { return offset_; }
    void setOffset(Vec2 offset);
    // Surface friction, 0 for ice; the two sides of a contact mix as the square root of the product.
    float friction() const { return friction_; }
    void setFriction(float friction);
    // Restitution: 0 stops dead, 1 bounces back fully.
    float bounciness() const { return bounciness_; }
    void setBounciness(float bounciness);

    // True while a contact with a collider on one of the layers of mask (bit i = layer i) is touching,
    // trigger contacts included. Constant time.
    bool touchesLayers(std::uint32_t mask) const { return (touching_ & mask) != 0; }
    // The layers this collider touches now, one bit each.
    std::uint32_t touchingLayers() const { return touching_; }
    // The Rigidbody this collider is part of (on its object or an ancestor), or null.
    Rigidbody* attachedRigidbody() const;

    // A box's or capsule's size as scene files may set it: a negative width or height is a slip.
    static const char* checkSize(const Vec2& size) {
        return size.x >= 0 && size.y >= 0 ? nullptr : "expected a width and height of 0 or more";
    }

    // Lists the fields every collider type shares (for the types' registration).
    template <class T> static void describeCollider(TypeBuilder<T>& t) {
        t.template field<bool>("isTrigger", &Collider::isTrigger_);
        t.template field<Vec2>("offset", &Collider::offset_);
        t.template field<float>("friction", &Collider::friction_);
        t.template field<float>("bounciness", &Collider::bounciness_);
    }

protected:
    // Appends the outline's pieces, placed by at (scale included). Called by the physics system.
    virtual void buildShape(const ColliderPlacement& at, std::vector<ShapePiece>& out) const = 0;
    // A field of the outline changed: the physics system rebuilds the pieces at once.
    void shapeChanged();

    // Helpers for outlines. In the body's frame: a box by its centre, half sizes and rotation, and a
    // circle. In the collider's own units, placed by at: a box by its centre and size.
    static ShapePiece boxPiece(Vec2 center, float halfWidth, float halfHeight, float radians);
    static ShapePiece circlePiece(Vec2 center, float radius);
    static void addBox(const ColliderPlacement& at, Vec2 center, Vec2 size, std::vector<ShapePiece>& out);
    // The smallest extent a shape keeps, metres: smaller or invalid sizes are raised to it.
    static constexpr float minExtent = 0.01f;
    static float validExtent(float v) { return v >= minExtent ? v : minExtent; }

    void onEnabled() override;
    void onDisabled() override;
    void onRemoved() override;

private:
    friend class Physics;
    friend class ContactBook;

    bool isTrigger_ = false;
    Vec2 offset_;
    float friction_ = 0.4f;
    float bounciness_ = 0;

    // Kept by the physics system.
    Physics* physics_ = nullptr;
    PhysicsBody* body_ = nullptr;
    std::vector<b2Fixture*> fixtures_;
    ColliderPlacement placement_;
    std::uint64_t seenVersion_ = 0;
    std::uint32_t id_ = 0; // stable order of contact pairs; 0 until first attached
    int layer_ = 0;        // layer the contacts are counted under
    int pairCount_ = 0;    // contact pairs this collider is in
    bool running_ = false; // between onEnabled and onDisabled
    std::uint32_t touching_ = 0;
    std::array<std::uint32_t, 32> layerCounts_{};
};

} // namespace engine
