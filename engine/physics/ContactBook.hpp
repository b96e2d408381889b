#pragma once

// Inside the physics module only.

#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

class b2Contact;
class b2Fixture;

namespace engine {

class Collider;
class World;

// The touching pairs of colliders, built from fixture contacts (a collider may have several pieces):
// each collider's per-layer counts behind touchesLayers, and the enter/exit events waiting for delivery.
// Box2D calls begin/end from inside its step and inside calls that drop contacts; nothing here touches
// Box2D's world, and scripts only run in deliver().
class ContactBook {
public:
    explicit ContactBook(World& world) : world_(world) {}

    // A fixture contact started touching; contact is null for an overlap the engine found itself.
    void begin(b2Fixture* a, b2Fixture* b, b2Contact* contact);
    // A fixture contact stopped touching (or went away).
    void end(b2Fixture* a, b2Fixture* b);

    // While holding, a pair that loses its last fixture contact stays touching until settleHeld: for
    // changes after which Box2D makes the same contacts again (body type, rebuilt shapes).
    void setHolding(bool holding) { holding_ = holding; }
    // After a step: ends the held pairs whose contacts did not come back.
    void settleHeld();
    // Ends every pair of a collider now (it has lost its fixtures).
    void endAll(Collider& collider);
    // The collider's object moved to another layer: its partners count it under the new one.
    void changeLayer(Collider& collider, int layer);
    // Drops a collider's pairs and events without telling anyone (it is being destroyed).
    void forget(Collider& collider);

    // Runs the hooks of the queued events in order. Called again from inside a hook, it returns at
    // once and the running pass delivers the new events too.
    void deliver();

private:
    struct Pair {
        Collider* a = nullptr; // lower id
        Collider* b = nullptr;
        int layerA = 0, layerB = 0; // layers counted on the other side
        int contacts = 0;           // touching fixture contacts
        bool trigger = false;       // the kind of hooks its enter went to
        bool held = false;
    };
    struct Event {
        Ref<Collider> a, b;
        bool enter = false;
        bool trigger = false;
        Vec2 normal; // from a toward b
        Vec2 point;
        Vec2 velocityA, velocityB;
    };
    using Pairs = std::unordered_map<std::uint64_t, Pair>;

    void finish(Pairs::iterator it);
    void deliverSide(const Event& e, bool sideA);
    static void count(Collider& c, int layer, int delta);

    World& world_;
    Pairs pairs_;
    std::vector<std::uint64_t> held_;
    std::vector<Event> events_;
    bool holding_ = false;
    bool delivering_ = false;
};

} // namespace engine
