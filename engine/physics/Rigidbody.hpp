#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"
#include "engine/scene/Registry.hpp"

#include <array>
#include <cstdint>

namespace engine {

class Physics;
struct PhysicsBody;

// How a body moves. static_ is "static" in scene files (the word is taken in C++).
enum class BodyType {
    dynamic,   // moved by gravity, forces and contacts
    kinematic, // moved only by its velocity; pushes dynamic bodies, meets triggers
    static_,   // does not move
};

template <> struct EnumNames<BodyType> {
    static constexpr std::array names{"dynamic", "kinematic", "static"};
};

// Makes its object a physics body: the colliders on the object and its descendants (down to another
// Rigidbody) are its shape. Each physics step writes the body's pose to the object's transform; a
// script that sets the transform teleports the body. Switching it off (or its object) takes the body
// out of the simulation, like simulated = false.
//
// Every setter works at any time, also from contact hooks. Values set before the body exists (scene
// fields, or no Physics system yet) are used when it is made.
class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    // Changing the type keeps the velocity (a static body has none) and the contacts that go on.
    BodyType bodyType() const { return type_; }
    void setBodyType(BodyType type);

    // Linear velocity, metres per second.
    Vec2 velocity() const;
    void setVelocity(Vec2 velocity);
    // Angular velocity, degrees per second, counter-clockwise.
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);

    // Multiplies gravity for this body (0 floats). Setting it wakes the body.
    float gravityScale() const { return gravityScale_; }
    void setGravityScale(float scale);
    // Mass in kilograms, whatever the colliders' sizes (at least 0.0001).
    float mass() const { return mass_; }
    void setMass(float mass);
    // Keeps the body from turning.
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool freeze);
    // Slows the linear and the angular motion, per second (0: none).
    float linearDrag() const { return linearDrag_; }
    void setLinearDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);
    // Off: the body and its colliders leave the simulation (contacts end with their exits), and keep
    // their state for when it comes back.
    bool simulated() const { return simulated_; }
    void setSimulated(bool simulated);

    // The body's world position and rotation (degrees).
    Vec2 position() const;
    float rotation() const;
    // Teleports the body (and its object) at once: no sweep, no interpolation across the jump.
    void setPosition(Vec2 position);
    void setRotation(float degrees);
    // Moves the body to position during the next physics step, sweeping through what is between (a
    // kinematic body pushes dynamic ones aside); its velocity is back to what it was after that step.
    void moveTo(Vec2 position);

    // A force (newtons) for the next physics step, at the centre of mass. Wakes the body.
    void addForce(Vec2 force);
    // An impulse (newton seconds) changing the velocity at once. Wakes the body.
    void addImpulse(Vec2 impulse);

    // True while any of its colliders touches a collider on one of the layers of mask (bit i = layer i),
    // trigger contacts included.
    bool touchesLayers(std::uint32_t mask) const;

    // Lists the scene-set fields (for the type's registration).
    static void describe(TypeBuilder<Rigidbody>& t);

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onRemoved() override;

private:
    friend class Physics;
    // False, with a warning, for a value Box2D cannot take (NaN or infinite).
    bool valid(Vec2 value, const char* what) const;

    BodyType type_ = BodyType::dynamic;
    float gravityScale_ = 1;
    float mass_ = 1;
    bool freezeRotation_ = false;
    float linearDrag_ = 0;
    float angularDrag_ = 0.05f;
    bool simulated_ = true;
    Vec2 velocity_;             // used when the body is made
    float angularVelocity_ = 0; // degrees per second, likewise

    Physics* physics_ = nullptr;
    PhysicsBody* body_ = nullptr;
    bool running_ = false; // between onEnabled and onDisabled
    bool removed_ = false; // its object is going: colliders no longer join it
};

} // namespace engine
