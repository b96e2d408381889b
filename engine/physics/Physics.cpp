/*
 * Ties the scene's objects to a Box2D world: a body per Rigidbody, a still body for an object
 * whose colliders have no Rigidbody above them, and fixtures for the colliders. physicsStep
 * carries scene changes into Box2D, steps it, finds the trigger overlaps Box2D leaves out, writes
 * the poses back and then runs the contact hooks. Transform versions tell the two directions
 * apart: a write from here records the version it leaves behind, so a different one means
 * something else touched the transform. Contact changes reach the ContactBook at once, but hooks
 * wait until the bodies and lists here are consistent again.
 */
#include "engine/physics/Physics.hpp"

#include "engine/core/Log.hpp"
#include "engine/physics/Box2DHelpers.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/ContactBook.hpp"
#include "engine/physics/PhysicsBody.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/LayerTable.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

namespace engine {

namespace {

b2BodyType toB2(BodyType t) {
    switch (t) {
    case BodyType::kinematic:
        return b2_kinematicBody;
    case BodyType::static_:
        return b2_staticBody;
    default:
        return b2_dynamicBody;
    }
}

// A body definition at the object's world pose (the origin when that is not a valid number).
b2BodyDef placedAt(const Object& object) {
    b2BodyDef def;
    const Transform& t = object.transform();
    const Vec2 at = t.position().xy();
    const float angle = t.rotation() * degToRad;
    if (finite(at) && std::isfinite(angle)) {
        def.position = toB2(at);
        def.angle = angle;
    } else {
        log::warning("\"", object.path(),
                     "\": its transform is not a valid position; its body starts at the origin");
    }
    return def;
}

} // namespace

// Box2D's hooks: contacts go to the book (nothing else may happen inside Box2D's step), and the
// project's collision matrix decides which colliders meet.
class Physics::Callbacks : public b2ContactListener, public b2ContactFilter {
public:
    explicit Callbacks(Physics& physics) : physics_(physics) {}
    void BeginContact(b2Contact* c) override {
        physics_.contacts_->begin(c->GetFixtureA(), c->GetFixtureB(), c);
    }
    void EndContact(b2Contact* c) override { physics_.contacts_->end(c->GetFixtureA(), c->GetFixtureB()); }
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override { return physics_.layersCollide(a, b); }

private:
    Physics& physics_;
};

// Sorts by collider ids first, so the order of begins and ends between different collider pairs
// does not hang on memory addresses. Addresses only separate the pieces of one collider pair;
// std::less gives unrelated pointers a total order.
bool Physics::FixturePair::operator<(const FixturePair& o) const {
    if (order != o.order)
        return order < o.order;
    return a != o.a ? std::less<>()(a, o.a) : std::less<>()(b, o.b);
}

// ---- Construction --------------------------------------------------------------------------------

Physics::Physics(World& world, PhysicsSettings settings)
    : world_(world), settings_(settings), callbacks_(std::make_unique<Callbacks>(*this)),
      contacts_(std::make_unique<ContactBook>(world)),
      box2d_(std::make_unique<b2World>(toB2(settings.gravity))) {
    // Box2D keeps these as plain pointers and does not own them, so callbacks_ has to stay alive
    // as long as box2d_ is used.
    box2d_->SetContactListener(callbacks_.get());
    box2d_->SetContactFilter(callbacks_.get());
    world_.setService<Physics>(this);
    world_.setService<PoseInterpolator>(this);
    world_.setService<PhysicsDebugSource>(this);
    // Bodies and colliders that started before this system join it now.
    std::vector<Collider*> colliders;
    for (const auto& o : world_.objects()) {
        if (!o->live())
            continue;
        for (const auto& c : o->components()) {
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->running_)
                refreshEnabled(bodyFor(*rb));
            if (auto* collider = dynamic_cast<Collider*>(c.get()); collider && collider->running_)
                colliders.push_back(collider);
        }
    }
    for (Collider* c : colliders)
        attach(*c);
}

Physics::~Physics() {
    // Colliders and Rigidbodies can outlive this system. With body_ null, attach can join them to
    // a later one, and forget returns without touching what is gone.
    for (auto& body : bodies_) {
        for (Collider* c : body->colliders) {
            c->physics_ = nullptr;
            c->body_ = nullptr;
            c->fixtures_.clear();
            c->pairCount_ = 0;
            c->touching_ = 0;
            c->layerCounts_ = {};
        }
        if (body->rigidbody) {
            body->rigidbody->body_ = nullptr;
            body->rigidbody->physics_ = nullptr;
        }
    }
    // If another Physics has registered itself in the meantime, its services stay in place.
    if (world_.service<Physics>() == this) {
        world_.setService<Physics>(nullptr);
        world_.setService<PoseInterpolator>(nullptr);
        world_.setService<PhysicsDebugSource>(nullptr);
    }
}

Vec2 Physics::gravity() const {
    return fromB2(box2d_->GetGravity());
}

void Physics::setGravity(Vec2 gravity) {
    if (!finite(gravity))
        return;
    box2d_->SetGravity(toB2(gravity));
    // Box2D applies no gravity to sleeping bodies, so a resting one would ignore the change until
    // something bumped it.
    for (auto& body : bodies_)
        body->body->SetAwake(true);
}

// ---- Bodies --------------------------------------------------------------------------------------

Rigidbody* Physics::owningRigidbody(const Object& object) {
    // The nearest Rigidbody wins, starting at the object itself. One marked removed_ is passed
    // over, so colliders looking for an owner while it goes away find the next one up, or none.
    for (const Object* o = &object; o; o = o->transform().parent())
        if (auto* rb = o->get<Rigidbody>(); rb && !rb->removed_)
            return rb;
    return nullptr;
}

PhysicsBody& Physics::makeBody(const b2BodyDef& def, Object& object, Rigidbody* rigidbody) {
    auto owned = std::make_unique<PhysicsBody>();
    PhysicsBody& body = *owned;
    body.body = box2d_->CreateBody(&def);
    if (def.type == b2_kinematicBody)
        ++kinematicBodies_;
    body.object = &object;
    body.rigidbody = rigidbody;
    // Start the bookkeeping as if this pose had just been written: the next syncFromScene then
    // sees no move, and drawing has no earlier pose to blend from. An object with an invalid
    // transform keeps its body at the origin until its version changes.
    body.seenVersion = object.transform().version();
    body.writtenPosition = def.position;
    body.writtenAngle = def.angle;
    body.previous = body.current = fromB2(def.position);
    bodies_.push_back(std::move(owned));
    return body;
}

PhysicsBody& Physics::bodyFor(Rigidbody& rb) {
    if (rb.body_)
        return *rb.body_;
    b2BodyDef def = placedAt(rb.object());
    def.type = toB2(rb.type_);
    def.linearVelocity = finite(rb.velocity_) ? toB2(rb.velocity_) : b2Vec2(0, 0);
    def.angularVelocity = finiteOr(rb.angularVelocity_, 0) * degToRad;
    def.linearDamping = nonNegative(rb.linearDrag_);
    def.angularDamping = nonNegative(rb.angularDrag_);
    def.gravityScale = finiteOr(rb.gravityScale_, 1);
    def.fixedRotation = rb.freezeRotation_;
    def.enabled = rb.running_ && rb.simulated_;

    PhysicsBody& body = makeBody(def, rb.object(), &rb);
    // Must be set before the colliders below move over: reattach leads through attach and
    // makeOwnerBody back to this method, which then returns the existing body instead of making
    // another.
    rb.body_ = &body;
    rb.physics_ = this;
    applyMass(body);

    // Colliders that joined another body before this Rigidbody existed (it was added at run time) move over.
    std::vector<Collider*> moving;
    // Walks the whole subtree, but takes only colliders whose nearest Rigidbody is this one; those
    // under a nested Rigidbody stay where they are. They are collected first because reattach can
    // destroy the body they leave.
    std::vector<Object*> stack{&rb.object()};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        for (Collider* c : o->getAll<Collider>())
            if (c->body_ && c->body_ != &body && owningRigidbody(c->object()) == &rb)
                moving.push_back(c);
        for (Object* child : o->transform().children())
            stack.push_back(child);
    }
    for (Collider* c : moving)
        reattach(*c);
    return body;
}

// Looks up the body a collider belongs to now without creating one. Null means it still has to be
// made, which syncFromScene treats as a change of owner.
PhysicsBody* Physics::ownerBody(const Collider& c) const {
    if (Rigidbody* rb = owningRigidbody(c.object()))
        return rb->body_;
    auto it = ownBodies_.find(&c.object());
    return it == ownBodies_.end() ? nullptr : it->second;
}

PhysicsBody& Physics::makeOwnerBody(Collider& c) {
    if (Rigidbody* rb = owningRigidbody(c.object()))
        return bodyFor(*rb);
    if (auto it = ownBodies_.find(&c.object()); it != ownBodies_.end())
        return *it->second;
    // placedAt leaves the type at Box2D's default, static, so colliders without a Rigidbody are
    // fixed scenery. Colliders on the same object share this body through ownBodies_.
    PhysicsBody& body = makeBody(placedAt(c.object()), c.object(), nullptr);
    ownBodies_[&c.object()] = &body;
    return body;
}

void Physics::destroyBody(PhysicsBody& body) {
    // A copy, because the list is cleared and its PhysicsBody freed before the colliders are
    // attached again. Hooks run last, when no pointer to the old body remains in use.
    const std::vector<Collider*> colliders = body.colliders;
    for (Collider* c : colliders) {
        destroyFixtures(*c);
        contacts_->endAll(*c);
        c->body_ = nullptr;
        c->physics_ = nullptr;
    }
    body.colliders.clear();
    destroyBox2DBody(body.body);
    if (body.rigidbody) {
        body.rigidbody->body_ = nullptr;
        body.rigidbody->physics_ = nullptr;
    } else {
        ownBodies_.erase(body.object);
    }
    std::erase_if(bodies_, [&](const std::unique_ptr<PhysicsBody>& b) { return b.get() == &body; });
    // A collider still running here was moved out from under the body: it finds its new owner.
    for (Collider* c : colliders)
        if (c->running_)
            attach(*c);
    deliverContacts();
}

void Physics::destroyBox2DBody(b2Body* body) {
    // kinematicBodies_ has to match the number of kinematic bodies, since findKinematicOverlaps
    // skips its search at zero. The type is read before the body is gone.
    if (body->GetType() == b2_kinematicBody)
        --kinematicBodies_;
    box2d_->DestroyBody(body);
}

void Physics::refreshEnabled(PhysicsBody& body) {
    const bool wanted = !body.rigidbody || (body.rigidbody->running_ && body.rigidbody->simulated_);
    if (body.body->IsEnabled() == wanted)
        return;
    // Without this, drawing would go on blending between the last two poses while the body is
    // switched off, or from an old pose when it comes back.
    body.previous = body.current;
    if (wanted) {
        body.body->SetEnabled(true);
        return;
    }
    // These overlaps are known only here, not to Box2D. They leave the list before endAll closes
    // the pairs, or the next findKinematicOverlaps would end them a second time.
    for (Collider* c : body.colliders)
        for (b2Fixture* f : c->fixtures_)
            dropKinematicOverlaps(f);
    body.body->SetEnabled(false);
    for (Collider* c : body.colliders)
        contacts_->endAll(*c);
    deliverContactsOf(*body.object);
}

void Physics::changeType(Rigidbody& rb) {
    PhysicsBody& body = *rb.body_;
    b2Body* b = body.body;
    const b2Vec2 velocity = b->GetLinearVelocity();
    const float spin = b->GetAngularVelocity();
    // Box2D drops every contact of the body here; the ones that still touch come back at the next step.
    if (b->GetType() == b2_kinematicBody)
        --kinematicBodies_;
    holdContactsWhile(b, [&] { b->SetType(toB2(rb.type_)); });
    if (b->GetType() == b2_kinematicBody)
        ++kinematicBodies_;
    if (rb.type_ != BodyType::static_) {
        b->SetLinearVelocity(velocity);
        b->SetAngularVelocity(spin);
    }
    // SetType recomputes the mass from fixture densities, so the Rigidbody's own mass has to be
    // put back.
    applyMass(body);
    body.previous = body.current;
}

void Physics::applyMass(PhysicsBody& body) {
    b2Body* b = body.body;
    if (!body.rigidbody || b->GetType() != b2_dynamicBody)
        return;
    // The mass is the Rigidbody's; the colliders only give the centre and the shape of the inertia.
    const float mass = std::max(finiteOr(body.rigidbody->mass_, 1), 1e-4f);
    b->ResetMassData();
    b2MassData data;
    // Box2D gives the inertia about the body's origin. It is moved to the centre of mass, scaled
    // by the mass ratio and moved back. A 2 by 2 box centred at (1, 0) with density 1 has mass 4
    // and inertia 6.67; about its centre that is 2.67, which for a mass of 2 becomes 1.33, stored
    // as 1.33 + 2 * 1 = 3.33.
    b->GetMassData(&data);
    const float centerSquared = b2Dot(data.center, data.center);
    float inertia = data.mass > 0 ? (data.I - data.mass * centerSquared) * (mass / data.mass) : 0;
    if (!(inertia > 0))
        inertia = mass / 6; // a unit square's, for bodies without area (no colliders, or edges only)
    data.mass = mass;
    data.I = inertia + mass * centerSquared;
    b->SetMassData(&data);
}

void Physics::teleport(PhysicsBody& body, Vec2 position, float radians) {
    if (!finite(position) || !std::isfinite(radians)) {
        log::warning("\"", body.object->path(), "\": ignored a move to an invalid position");
        return;
    }
    body.body->SetTransform(toB2(position), radians);
    if (body.body->GetType() != b2_staticBody)
        body.body->SetAwake(true);
    // The transform is written along with the body and its new version recorded, so the next
    // syncFromScene does not take this for a second move. Equal previous and current poses make
    // the object appear at once instead of sliding there, and a pending moveTarget is dropped
    // because it would pull the body away again.
    Transform& t = body.object->transform();
    t.setPosition({position.x, position.y, t.position().z});
    t.setRotation(radians * radToDeg);
    body.seenVersion = t.version();
    body.writtenPosition = toB2(position);
    body.writtenAngle = radians;
    body.previous = body.current = position;
    body.moveTarget.reset();
    for (Collider* c : body.colliders)
        c->seenVersion_ = c->transform().version();
}

// ---- Colliders -----------------------------------------------------------------------------------

void Physics::attach(Collider& c) {
    if (c.body_)
        return;
    // An id of 0 means none yet. Once given, it stays through detach and reattach, so the order of
    // pairs stays the same when a collider changes bodies.
    if (!c.id_)
        c.id_ = nextColliderId_++;
    PhysicsBody& body = makeOwnerBody(c);
    // createFixtures needs body_, and collision filtering reads layer_, so both are filled in
    // before any fixture exists. The mass comes last because it depends on the new fixtures.
    c.physics_ = this;
    c.body_ = &body;
    body.colliders.push_back(&c);
    c.layer_ = c.object().layer();
    c.seenVersion_ = c.transform().version();
    createFixtures(c);
    applyMass(body);
}

void Physics::detach(Collider& c) {
    // Destroying the fixtures reports their touching contacts as ended; endAll then closes pairs
    // that are still open, such as held ones. Hooks run after unlink, so they meet a collider that
    // has fully left its body.
    destroyFixtures(c);
    contacts_->endAll(c);
    unlink(c);
    deliverContactsOf(c.object());
}

void Physics::reattach(Collider& c) {
    // Its contacts that go on are the same on the new body.
    holdContactsWhile(c.body_->body, [&] { destroyFixtures(c); });
    // This may destroy the old body, which is why the hold, with its SetTransform on that body,
    // has finished by now. The held pairs wait for settleHeld after the next step.
    unlink(c);
    attach(c);
}

void Physics::unlink(Collider& c) {
    PhysicsBody* body = c.body_;
    std::erase(body->colliders, &c);
    c.body_ = nullptr;
    c.physics_ = nullptr;
    // A body without a Rigidbody exists for its colliders and goes with the last one. A
    // Rigidbody's body stays even when empty, which forget and destroyBody rely on while they
    // still use it.
    if (!body->rigidbody && body->colliders.empty()) {
        destroyBox2DBody(body->body);
        ownBodies_.erase(body->object);
        std::erase_if(bodies_, [&](const std::unique_ptr<PhysicsBody>& b) { return b.get() == body; });
    } else {
        applyMass(*body);
    }
}

ColliderPlacement Physics::placementOf(const Collider& c, const PhysicsBody& body) const {
    const Transform& t = c.transform();
    const Vec3 scale = t.lossyScale();
    if (&c.object() == body.object)
        return {{}, 0, {scale.x, scale.y}};
    const Transform& bt = body.object->transform();
    // The world offset is turned back by the body's rotation to get body coordinates. For a body
    // at (1, 0) turned 90 degrees and a collider at (1, 2), d is (0, 2) and the result is (2, 0).
    const Vec2 d = t.position().xy() - bt.position().xy();
    const float r = -bt.rotation() * degToRad, cs = std::cos(r), sn = std::sin(r);
    return {{cs * d.x - sn * d.y, sn * d.x + cs * d.y},
            (t.rotation() - bt.rotation()) * degToRad,
            {scale.x, scale.y}};
}

void Physics::createFixtures(Collider& c) {
    c.placement_ = placementOf(c, *c.body_);
    std::vector<ShapePiece> pieces;
    c.buildShape(c.placement_, pieces);
    for (Shape& shape : shapesOf(pieces)) {
        b2FixtureDef def;
        def.shape = shapeOf(shape);
        // Equal density makes pieces count by area; applyMass then scales the total to the
        // Rigidbody's mass.
        def.density = 1;
        def.friction = nonNegative(c.friction_);
        def.restitution = nonNegative(c.bounciness_);
        def.isSensor = c.isTrigger_;
        def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
        c.fixtures_.push_back(c.body_->body->CreateFixture(&def));
    }
}

void Physics::destroyFixtures(Collider& c) {
    b2Body* b = c.body_->body;
    for (b2Fixture* f : c.fixtures_) {
        // Must come before DestroyFixture: kinematicOverlaps_ holds plain fixture pointers, and
        // the book is still given both fixtures to end the pair.
        dropKinematicOverlaps(f);
        b->DestroyFixture(f);
    }
    c.fixtures_.clear();
}

void Physics::reshape(Collider& c) {
    PhysicsBody& body = *c.body_;
    b2Body* b = body.body;
    const ColliderPlacement at = placementOf(c, body);
    std::vector<ShapePiece> pieces;
    c.buildShape(at, pieces);
    std::vector<Shape> shapes = shapesOf(pieces);
    // In-place assignment needs the same number of pieces with the same shape type at each index,
    // because the cast below trusts the type. A box turned into a circle, for instance, takes the
    // rebuilding path.
    bool sameKinds = shapes.size() == c.fixtures_.size();
    for (std::size_t i = 0; sameKinds && i < shapes.size(); ++i)
        sameKinds = c.fixtures_[i]->GetType() == shapeOf(shapes[i])->GetType();
    if (sameKinds) {
        // Same pieces, new sizes: change them in place, so Box2D's contacts simply go on or end.
        for (std::size_t i = 0; i < shapes.size(); ++i)
            std::visit(
                [&](auto& s) {
                    *static_cast<std::remove_reference_t<decltype(s)>*>(c.fixtures_[i]->GetShape()) = s;
                },
                shapes[i]);
        c.placement_ = at;
        wakeTouching(b);
        // Refreshes the broad-phase boxes now and looks for new contacts at the start of the next step.
        b->SetTransform(b->GetPosition(), b->GetAngle());
    } else {
        holdContactsWhile(b, [&] {
            destroyFixtures(c);
            createFixtures(c);
        });
    }
    applyMass(body);
}

void Physics::refreshSurface(Collider& c) {
    for (b2Fixture* f : c.fixtures_) {
        f->SetSensor(c.isTrigger_);
        f->SetFriction(nonNegative(c.friction_));
        f->SetRestitution(nonNegative(c.bounciness_));
    }
    b2Body* b = c.body_->body;
    // Box2D mixes friction and restitution when a contact is made and keeps the result, so
    // existing contacts would go on using the old values.
    for (b2ContactEdge* e = b->GetContactList(); e; e = e->next) {
        e->contact->ResetFriction();
        e->contact->ResetRestitution();
    }
    wakeTouching(b);
}

void Physics::forget(Collider& c) {
    if (!c.body_)
        return;
    // The book lets go first; in the other order, destroying the fixtures would queue exit events
    // for a collider that is being destroyed.
    contacts_->forget(c);
    destroyFixtures(c);
    unlink(c);
}

void Physics::forget(Rigidbody& rb) {
    if (!rb.body_)
        return;
    PhysicsBody& body = *rb.body_;
    // Iterates over a copy, since forgetting a collider removes it from the body's list.
    for (Collider* c : std::vector<Collider*>(body.colliders))
        forget(*c);
    destroyBox2DBody(body.body);
    rb.body_ = nullptr;
    rb.physics_ = nullptr;
    std::erase_if(bodies_, [&](const std::unique_ptr<PhysicsBody>& b) { return b.get() == &body; });
}

// ---- Contacts ------------------------------------------------------------------------------------

bool Physics::layersCollide(b2Fixture* a, b2Fixture* b) const {
    const Collider* ca = colliderOf(a);
    const Collider* cb = colliderOf(b);
    return ca && cb && world_.layers().collides(ca->layer_, cb->layer_);
}

void Physics::holdContactsWhile(b2Body* body, const std::function<void()>& change) {
    wakeTouching(body);
    // Holding is a flag, not a count, so change must not hold contacts itself: the inner call
    // would switch it off early and the remaining pairs would end. change must also leave body
    // alive for the SetTransform below.
    contacts_->setHolding(true);
    change();
    contacts_->setHolding(false);
    // Without this Box2D finds the dropped contacts only at the end of the next step and reports them
    // a step later, too late for the held pairs.
    body->SetTransform(body->GetPosition(), body->GetAngle());
}

void Physics::findKinematicOverlaps() {
    // Box2D makes no contacts between a kinematic body and a still or kinematic one; their trigger
    // contacts are found here, so a kinematic body still enters and leaves trigger areas.
    if (kinematicBodies_ == 0 && kinematicOverlaps_.empty())
        return;
    // Two buffers swap roles after each search, which saves allocating a new list every step.
    std::vector<FixturePair>& now = foundOverlaps_;
    now.clear();
    for (auto& body : bodies_) {
        b2Body* kb = body->body;
        b2Fixture* first = kb->GetFixtureList();
        if (kb->GetType() != b2_kinematicBody || !kb->IsEnabled() || !first)
            continue;
        // One broad-phase query covers all of the body's pieces; candidates are matched piece by piece.
        b2AABB area = first->GetAABB(0);
        for (b2Fixture* f = first->GetNext(); f; f = f->GetNext())
            area.Combine(f->GetAABB(0));
        QueryAdapter query([&](b2Fixture* g) {
            b2Body* ob = g->GetBody();
            // Box2D itself makes contacts between a kinematic and a dynamic body; counting them
            // here too would register the pair twice. Returning true keeps the query going.
            if (ob == kb || ob->GetType() == b2_dynamicBody)
                return true;
            for (b2Fixture* f = first; f; f = f->GetNext()) {
                // Cheap tests come first and the exact shape test last. At least one piece must be
                // a sensor, as two solid ones have nothing to report here.
                if ((!f->IsSensor() && !g->IsSensor()) || !b2TestOverlap(f->GetAABB(0), g->GetAABB(0)) ||
                    !layersCollide(f, g) ||
                    !b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, kb->GetTransform(),
                                   ob->GetTransform()))
                    continue;
                // The lower id goes first and into the high half of the key, so both bodies of a
                // kinematic pair produce the same entry and unique can drop one. Ids 3 and 7 give
                // (3 << 32) | 7 from either side. Ids therefore have to fit in 32 bits.
                const std::uint64_t idF = colliderOf(f)->id_, idG = colliderOf(g)->id_;
                if (idF < idG)
                    now.push_back({f, g, (idF << 32) | idG});
                else
                    now.push_back({g, f, (idG << 32) | idF});
            }
            return true;
        });
        box2d_->QueryAABB(&query, area);
    }
    // A pair of two kinematic bodies is found from both.
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());

    // Begins go first: a collider pair whose overlap moves from one piece to another goes on touching.
    const std::vector<FixturePair>& before = kinematicOverlaps_;
    for (const FixturePair& p : now)
        if (!std::binary_search(before.begin(), before.end(), p))
            contacts_->begin(p.a, p.b, nullptr);
    for (const FixturePair& p : before)
        if (!std::binary_search(now.begin(), now.end(), p))
            contacts_->end(p.a, p.b);
    kinematicOverlaps_.swap(foundOverlaps_);
}

void Physics::dropKinematicOverlaps(b2Fixture* fixture) {
    if (kinematicOverlaps_.empty())
        return;
    std::vector<FixturePair> dropped;
    // erase_if keeps the order of the remaining entries, which the binary searches in
    // findKinematicOverlaps depend on. Ends are reported once the list is final.
    std::erase_if(kinematicOverlaps_, [&](const FixturePair& p) {
        if (p.a != fixture && p.b != fixture)
            return false;
        dropped.push_back(p);
        return true;
    });
    for (const FixturePair& p : dropped)
        contacts_->end(p.a, p.b);
}

void Physics::deliverContacts() {
    contacts_->deliver();
}

void Physics::deliverContactsOf(const Object& changed) {
    // A deactivated object's children are switched off one by one after it, still marked active in
    // the meantime; their exits wait for the end of the next step, when all of them read inactive.
    if (changed.activeInHierarchy())
        contacts_->deliver();
}

// ---- The step ------------------------------------------------------------------------------------

void Physics::syncFromScene() {
    constexpr float tolerance = 1e-5f;
    for (auto& body : bodies_) {
        Transform& t = body->object->transform();
        const std::uint64_t version = t.version();
        if (version == body->seenVersion)
            continue;
        // Recorded even when the pose turns out invalid, so a bad transform is skipped once and
        // looked at again only after its next change.
        body->seenVersion = version;
        const Vec2 at = t.position().xy();
        const float angle = t.rotation() * degToRad;
        if (!finite(at) || !std::isfinite(angle))
            continue;
        // The version also moves for changes that leave the 2D pose alone, such as z or scale.
        // Jumping then would needlessly wake the body and drop its moveTarget, and the tolerance
        // absorbs rounding between degrees and radians.
        if ((at - fromB2(body->writtenPosition)).length() <= tolerance &&
            std::fabs(angle - body->writtenAngle) <= tolerance)
            continue;
        // A script moved the object: the body jumps there.
        body->body->SetTransform(toB2(at), angle);
        if (body->body->GetType() != b2_staticBody)
            body->body->SetAwake(true);
        body->writtenPosition = toB2(at);
        body->writtenAngle = angle;
        body->previous = body->current = at;
        body->moveTarget.reset();
    }

    // Works on a snapshot, because reattach changes the collider lists and can add or remove
    // bodies while this loop runs.
    scratch_.clear();
    for (auto& body : bodies_)
        scratch_.insert(scratch_.end(), body->colliders.begin(), body->colliders.end());
    for (Collider* c : scratch_) {
        if (!c->body_)
            continue;
        if (const int layer = c->object().layer(); layer != c->layer_) {
            contacts_->changeLayer(*c, layer);
            // Makes Box2D ask ShouldCollide again about contacts that already exist, so pairs the
            // new layer forbids come apart.
            for (b2Fixture* f : c->fixtures_)
                f->Refilter();
            b2Body* b = c->body_->body;
            wakeTouching(b);
            // Box2D would look for the newly allowed contacts only at the end of this step.
            b->SetTransform(b->GetPosition(), b->GetAngle());
        }
        const std::uint64_t version = c->transform().version();
        if (version == c->seenVersion_)
            continue;
        c->seenVersion_ = version;
        // A collider that was reparented, or whose Rigidbody changed, moves to its new body;
        // otherwise only a changed placement is worth rebuilding shapes for.
        if (ownerBody(*c) != c->body_)
            reattach(*c);
        else if (!placementOf(*c, *c->body_).near(c->placement_))
            reshape(*c);
    }
}

void Physics::physicsStep(float dt) {
    // Written this way round so that NaN is turned away as well as zero and negative steps.
    if (!(dt > 0))
        return;
    syncFromScene();
    for (auto& body : bodies_) {
        body->previous = body->current;
        if (body->moveTarget) {
            b2Body* b = body->body;
            body->velocityBeforeMove = b->GetLinearVelocity();
            // A requested move becomes the velocity that covers the distance in one step: 0.1
            // units with dt 0.02 gives 5 units per second. Going through the solver lets the body
            // push what it meets, and its own velocity comes back after the step.
            b->SetLinearVelocity((1.0f / dt) * (*body->moveTarget - b->GetPosition()));
            b->SetAwake(true);
        }
    }
    box2d_->Step(dt, settings_.velocityIterations, settings_.positionIterations);
    for (auto& body : bodies_)
        if (body->moveTarget) {
            body->body->SetLinearVelocity(body->velocityBeforeMove);
            body->moveTarget.reset();
        }
    // Overlaps come before settleHeld so that held trigger pairs of kinematic bodies can be found
    // again instead of ending. Poses are written before delivery, so hooks read this step's
    // positions, and a move made by a hook is picked up as a change at the next sync.
    findKinematicOverlaps();
    contacts_->settleHeld();
    writePoses();
    deliverContacts();
}

void Physics::writePoses() {
    for (auto& body : bodies_) {
        b2Body* b = body->body;
        if (b->GetType() == b2_staticBody || !b->IsEnabled())
            continue;
        const b2Vec2 p = b->GetPosition();
        const float angle = b->GetAngle();
        body->current = fromB2(p);
        // Resting bodies leave their transform untouched, so its version does not change and the
        // next sync has nothing to check.
        if (p == body->writtenPosition && angle == body->writtenAngle)
            continue;
        Transform& t = body->object->transform();
        t.setPosition({p.x, p.y, t.position().z});
        // An unchanged angle is not written, which keeps the object's rotation free of a round
        // trip through radians.
        if (angle != body->writtenAngle)
            t.setRotation(angle * radToDeg);
        body->writtenPosition = p;
        body->writtenAngle = angle;
        body->seenVersion = t.version();
        // A collider's world transform moves along with its body's object, though its place on the
        // body is the same; without this the next sync would check each of them again.
        for (Collider* c : body->colliders)
            c->seenVersion_ = c->transform().version();
    }
}

Vec2 Physics::drawOffset(const Object& object, float blend) const {
    const Rigidbody* rb = object.getInParent<Rigidbody>();
    if (!rb || !rb->body_)
        return {};
    const PhysicsBody& body = *rb->body_;
    // A body a script has moved since the step is drawn where the script put it.
    if (body.body->GetType() == b2_staticBody || body.object->transform().version() != body.seenVersion)
        return {};
    // The offset from the current pose back to the blended one: moving from x = 1 to x = 2 with a
    // blend of 0.25 draws at 1.25, an offset of -0.75. It is zero at a blend of 1.
    return lerp(body.previous, body.current, clamp(blend, 0, 1)) - body.current;
}

} // namespace engine
