#pragma once

#include "engine/core/Math.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/DebugLines.hpp"
#include "engine/render/PoseInterpolator.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class b2Body;
struct b2BodyDef;
class b2Fixture;
class b2World;

namespace engine {

class Collider;
class ContactBook;
class Rigidbody;
struct PhysicsBody;

// The first collider a ray meets.
struct RaycastHit {
    Collider* collider = nullptr;
    Vec2 point;         // world units
    Vec2 normal;        // the surface's, unit
    float distance = 0; // from the ray's origin, world units
};

// Creation parameters of the physics system.
struct PhysicsSettings {
    Vec2 gravity{0, -9.81f}; // metres per second squared
    int velocityIterations = 8;
    int positionIterations = 3;
};

// The 2D physics of the world, on Box2D (1 unit = 1 metre). Reached as a service (world.service<Physics>())
// and as the renderer's PoseInterpolator and PhysicsDebugSource.
//
// Each physics step: changes scripts made to transforms and layers reach Box2D (a moved transform
// teleports its body), Box2D steps, the bodies' poses go back to their transforms, then the contacts'
// trigger and collision hooks run, on both objects (and on the body's object when the collider sits on a
// child). Contacts that end because a collider, object or body left the simulation send their exit
// once: at once when a collider or body is switched off or its object removed, at the end of the next
// step when its object was deactivated (so the object's children all read inactive by then). Changes
// after which contacts simply go on (a body type switch, a resize) send no exit and enter. Scripts
// may change anything from the hooks.
//
// A kinematic body meets static colliders and other kinematic bodies through triggers only: where one
// of the two is a trigger, their trigger contact comes and goes like any other (Box2D itself makes no
// contacts between two bodies that are not dynamic, so the engine finds these after each step).
class Physics : public System, public PoseInterpolator, public PhysicsDebugSource {
public:
    // A mask with every layer.
    static constexpr std::uint32_t allLayers = ~0u;

    // Registers itself as the world's Physics, PoseInterpolator and PhysicsDebugSource, and takes in the
    // bodies and colliders the world already has.
    explicit Physics(World& world, PhysicsSettings settings = {});
    ~Physics() override;
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // Gravity for every body, metres per second squared; setting it wakes them all.
    Vec2 gravity() const;
    void setGravity(Vec2 gravity);

    // ---- Queries (colliders on layers of mask only) ---------------------------------------------
    // The nearest collider along a ray of the given length; a shape that holds the origin is not hit.
    std::optional<RaycastHit> raycast(Vec2 origin, Vec2 direction, float distance,
                                      std::uint32_t mask = allLayers, bool hitTriggers = true) const;
    // The colliders holding a point (edges hold none), in the order they joined the physics.
    std::vector<Collider*> overlapPoint(Vec2 point, std::uint32_t mask = allLayers) const;
    // The colliders overlapping a box (centre, size, rotation in degrees), in the same order.
    std::vector<Collider*> overlapBox(Vec2 center, Vec2 size, std::uint32_t mask = allLayers,
                                      float degrees = 0) const;

    // ---- System, PoseInterpolator, PhysicsDebugSource -------------------------------------------
    void physicsStep(float dt) override;
    Vec2 drawOffset(const Object& object, float blend) const override;
    void collectDebugLines(std::vector<DebugLine>& out) override;

private:
    friend class Collider;
    friend class Rigidbody;
    class Callbacks;

    // Bodies.
    static Rigidbody* owningRigidbody(const Object& object);
    PhysicsBody& makeBody(const b2BodyDef& def, Object& object, Rigidbody* rigidbody);
    PhysicsBody& bodyFor(Rigidbody& rigidbody);
    PhysicsBody* ownerBody(const Collider& collider) const;
    PhysicsBody& makeOwnerBody(Collider& collider);
    void destroyBody(PhysicsBody& body);
    void destroyBox2DBody(b2Body* body);
    void refreshEnabled(PhysicsBody& body);
    void changeType(Rigidbody& rigidbody);
    void applyMass(PhysicsBody& body);
    void teleport(PhysicsBody& body, Vec2 position, float radians);

    // Colliders.
    void attach(Collider& collider);
    void detach(Collider& collider);
    void reattach(Collider& collider);
    void reshape(Collider& collider);
    void refreshSurface(Collider& collider);
    void createFixtures(Collider& collider);
    void destroyFixtures(Collider& collider);
    void forget(Collider& collider);
    void forget(Rigidbody& rigidbody);
    void unlink(Collider& collider);
    ColliderPlacement placementOf(const Collider& collider, const PhysicsBody& body) const;

    // Contacts.
    bool layersCollide(b2Fixture* a, b2Fixture* b) const;
    void holdContactsWhile(b2Body* body, const std::function<void()>& change);
    void findKinematicOverlaps();
    void dropKinematicOverlaps(b2Fixture* fixture);
    void deliverContacts();
    void deliverContactsOf(const Object& changed);
    // Query results: each collider once (it may have several pieces), oldest first.
    static void sortByJoinOrder(std::vector<Collider*>& colliders);

    // The step.
    void syncFromScene();
    void writePoses();

    struct FixturePair {
        b2Fixture* a;
        b2Fixture* b;
        std::uint64_t order; // the two colliders' ids, lower first: pairs sort by collider pair
        bool operator<(const FixturePair& o) const;
        bool operator==(const FixturePair& o) const { return a == o.a && b == o.b; }
    };

    World& world_;
    PhysicsSettings settings_;
    std::unique_ptr<Callbacks> callbacks_;
    std::unique_ptr<ContactBook> contacts_;
    std::unique_ptr<b2World> box2d_;
    // Every body, in creation order.
    std::vector<std::unique_ptr<PhysicsBody>> bodies_;
    // The still bodies of objects whose colliders have no Rigidbody.
    std::unordered_map<const Object*, PhysicsBody*> ownBodies_;
    // Trigger overlaps of kinematic bodies with still or kinematic ones, which Box2D does not report
    // (sorted).
    std::vector<FixturePair> kinematicOverlaps_;
    std::vector<FixturePair> foundOverlaps_; // the step's new list, kept for its memory
    int kinematicBodies_ = 0;                // Box2D bodies of kinematic type: none, no search
    std::vector<Collider*> scratch_;
    std::uint32_t nextColliderId_ = 1;
};

} // namespace engine
