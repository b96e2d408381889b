/*
 * Keeps a body's settings and passes them to its Box2D body while there is one. body_ being set or
 * null picks the path: live motion is read from and written to Box2D, otherwise the stored fields
 * or the transform stand in. physics_ is used without a check of its own wherever body_ is set, so
 * the two have to be valid together. Enabling obtains the body from Physics, disabling refreshes
 * it, and removal destroys it.
 */
#include "engine/physics/Rigidbody.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/PhysicsBody.hpp"

namespace engine {

bool Rigidbody::valid(Vec2 value, const char* what) const {
    if (finite(value))
        return true;
    log::warning("Rigidbody on \"", object().path(), "\": ignored an invalid ", what);
    return false;
}

Rigidbody::~Rigidbody() {
    if (physics_)
        physics_->forget(*this);
}

void Rigidbody::setBodyType(BodyType type) {
    if (type == type_)
        return;
    type_ = type;
    if (body_)
        physics_->changeType(*this);
}

Vec2 Rigidbody::velocity() const {
    // The simulation changes the live velocity, while velocity_ holds only the value last set.
    return body_ ? fromB2(body_->body->GetLinearVelocity()) : velocity_;
}

void Rigidbody::setVelocity(Vec2 velocity) {
    if (!valid(velocity, "velocity"))
        return;
    velocity_ = velocity;
    if (body_)
        body_->body->SetLinearVelocity(toB2(velocity));
}

float Rigidbody::angularVelocity() const {
    return body_ ? body_->body->GetAngularVelocity() * radToDeg : angularVelocity_;
}

void Rigidbody::setAngularVelocity(float degreesPerSecond) {
    // A single number borrows the Vec2 check, with 0 as the other component.
    if (!valid({degreesPerSecond, 0}, "angular velocity"))
        return;
    angularVelocity_ = degreesPerSecond;
    if (body_)
        body_->body->SetAngularVelocity(degreesPerSecond * degToRad);
}

void Rigidbody::setGravityScale(float scale) {
    // gravityScale() returns the value as set, even where Box2D receives 1 in place of NaN or
    // infinity.
    gravityScale_ = scale;
    if (body_) {
        // Box2D leaves a sleeping body asleep here, so it would float on until something woke it.
        body_->body->SetGravityScale(finiteOr(scale, 1));
        body_->body->SetAwake(true);
    }
}

void Rigidbody::setMass(float mass) {
    mass_ = mass;
    if (body_)
        physics_->applyMass(*body_);
}

void Rigidbody::setFreezeRotation(bool freeze) {
    freezeRotation_ = freeze;
    if (body_) {
        body_->body->SetFixedRotation(freeze);
        // SetFixedRotation() makes Box2D recompute the mass from the fixtures, so the chosen mass
        // has to be applied again.
        physics_->applyMass(*body_);
    }
}

void Rigidbody::setLinearDrag(float drag) {
    linearDrag_ = drag;
    // A drag of -2 or NaN reaches Box2D as 0, though linearDrag() still returns it.
    if (body_)
        body_->body->SetLinearDamping(nonNegative(drag));
}

void Rigidbody::setAngularDrag(float drag) {
    angularDrag_ = drag;
    if (body_)
        body_->body->SetAngularDamping(nonNegative(drag));
}

void Rigidbody::setSimulated(bool simulated) {
    if (simulated == simulated_)
        return;
    simulated_ = simulated;
    if (body_)
        physics_->refreshEnabled(*body_);
}

Vec2 Rigidbody::position() const {
    return body_ ? fromB2(body_->body->GetPosition()) : transform().position().xy();
}

float Rigidbody::rotation() const {
    return body_ ? body_->body->GetAngle() * radToDeg : transform().rotation();
}

// The body's angle is kept. Without a body the transform moves directly and keeps its z, which the
// 2D physics does not use.
void Rigidbody::setPosition(Vec2 position) {
    if (!valid(position, "position"))
        return;
    if (body_)
        physics_->teleport(*body_, position, body_->body->GetAngle());
    else
        transform().setPosition({position.x, position.y, transform().position().z});
}

void Rigidbody::setRotation(float degrees) {
    if (!valid({degrees, 0}, "rotation"))
        return;
    if (body_)
        physics_->teleport(*body_, fromB2(body_->body->GetPosition()), degrees * degToRad);
    else
        transform().setRotation(degrees);
}

void Rigidbody::moveTo(Vec2 position) {
    if (!valid(position, "position"))
        return;
    // The target waits in the body until the next step, and a second call before then replaces it.
    // A static body cannot be swept by a velocity, so it is teleported, as is the transform when
    // there is no body.
    if (body_ && type_ != BodyType::static_)
        body_->moveTarget = toB2(position);
    else
        setPosition(position);
}

void Rigidbody::addForce(Vec2 force) {
    // Forces are not stored: without a body the call does nothing and gives no warning.
    if (body_ && valid(force, "force"))
        body_->body->ApplyForceToCenter(toB2(force), true);
}

void Rigidbody::addImpulse(Vec2 impulse) {
    if (body_ && valid(impulse, "impulse"))
        body_->body->ApplyLinearImpulseToCenter(toB2(impulse), true);
}

bool Rigidbody::touchesLayers(std::uint32_t mask) const {
    if (!body_)
        return false;
    for (const Collider* c : body_->colliders)
        if (c->touchesLayers(mask))
            return true;
    return false;
}

void Rigidbody::onEnabled() {
    running_ = true;
    // Without a Physics service no body is requested, and the stored values stay as they are.
    if (auto* physics = world().service<Physics>())
        physics->refreshEnabled(physics->bodyFor(*this));
}

void Rigidbody::onDisabled() {
    running_ = false;
    if (body_)
        physics_->refreshEnabled(*body_);
}

void Rigidbody::onRemoved() {
    // Set before the body is destroyed, so that colliders looking for a new owner no longer join
    // this one.
    removed_ = true;
    if (body_)
        physics_->destroyBody(*body_);
    else if (auto* physics = world().service<Physics>())
        physics->deliverContacts();
}

// Fields are bound directly rather than through the setters, so valid() does not check values
// loaded this way. The strings are the names used in scene data, so renaming one breaks scenes
// that use it.
void Rigidbody::describe(TypeBuilder<Rigidbody>& t) {
    t.field("bodyType", &Rigidbody::type_);
    t.field("simulated", &Rigidbody::simulated_);
    t.field("mass", &Rigidbody::mass_);
    t.field("gravityScale", &Rigidbody::gravityScale_);
    t.field("linearDrag", &Rigidbody::linearDrag_);
    t.field("angularDrag", &Rigidbody::angularDrag_);
    t.field("freezeRotation", &Rigidbody::freezeRotation_);
    t.field("velocity", &Rigidbody::velocity_);
    t.field("angularVelocity", &Rigidbody::angularVelocity_);
}

ENGINE_REGISTER(Rigidbody) {
    Rigidbody::describe(t);
}

} // namespace engine
