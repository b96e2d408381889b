/*
 * Turns Box2D's begin and end calls, which come per pair of fixtures, into enters and exits per
 * pair of colliders. begin and end count a pair's fixture contacts and queue events, which deliver
 * later sends to both sides. Layer counts change when an event is queued, so touchesLayers can run
 * ahead of the hooks. While holding_ is set, a pair that falls to zero contacts waits in held_ for
 * settleHeld, and a contact that returns before then sends nothing.
 */
#include "engine/physics/ContactBook.hpp"

#include "engine/core/World.hpp"
#include "engine/physics/Box2DHelpers.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsBody.hpp"
#include "engine/physics/Rigidbody.hpp"

#include <algorithm>
#include <utility>

namespace engine {

// Several touching colliders can share a layer, so the bit in touching_ clears only when the last
// of them is gone.
void ContactBook::count(Collider& c, int layer, int delta) {
    auto& n = c.layerCounts_[static_cast<std::size_t>(layer)];
    n = static_cast<std::uint32_t>(static_cast<int>(n) + delta);
    if (n > 0)
        c.touching_ |= 1u << layer;
    else
        c.touching_ &= ~(1u << layer);
}

void ContactBook::begin(b2Fixture* fa, b2Fixture* fb, b2Contact* contact) {
    Collider* a = colliderOf(fa);
    Collider* b = colliderOf(fb);
    if (!a || !b || a == b)
        return;
    // Ordering by id gives a pair one key whichever way round Box2D reports it: ids 7 and 3 and
    // ids 3 and 7 both give 3 in the high half and 7 in the low. The fixtures swap along, so fa
    // stays a's.
    const bool swapped = a->id_ > b->id_;
    if (swapped) {
        std::swap(a, b);
        std::swap(fa, fb);
    }
    const std::uint64_t key = (std::uint64_t{a->id_} << 32) | b->id_;
    auto [it, fresh] = pairs_.try_emplace(key);
    Pair& p = it->second;
    // Colliders can have several fixtures, a capsule three; contacts after the first only raise
    // the count.
    if (p.contacts++ > 0)
        return;
    if (!fresh) {
        // A held pair whose contact came back: it never stopped touching.
        p.held = false;
        return;
    }
    p.a = a;
    p.b = b;
    // The layers are remembered as counted, so the exit takes away from the same slots that the
    // enter added to.
    p.layerA = a->layer_;
    p.layerB = b->layer_;
    p.trigger = fa->IsSensor() || fb->IsSensor();
    // Crossed on purpose: a collider counts the layers of what it touches, not its own.
    count(*a, p.layerB, +1);
    count(*b, p.layerA, +1);
    ++a->pairCount_;
    ++b->pairCount_;

    Event e{a, b, true, p.trigger, {}, {}, {}, {}};
    // Sensor contacts have no contact points, so trigger events go without normal, point and
    // velocities.
    if (contact && !p.trigger) {
        b2WorldManifold m;
        contact->GetWorldManifold(&m);
        const int points = contact->GetManifold()->pointCount;
        // Two points, as when a box lands flat, are averaged into one in the middle.
        b2Vec2 at{0, 0};
        for (int i = 0; i < points; ++i)
            at += m.points[i];
        if (points > 0)
            at *= 1.0f / static_cast<float>(points);
        // Box2D's normal points from its fixture A to B; ours from a to b.
        e.normal = fromB2(swapped ? -m.normal : m.normal);
        e.point = fromB2(at);
        // Taken now because delivery comes later, when the velocities may have changed.
        e.velocityA = fromB2(fa->GetBody()->GetLinearVelocityFromWorldPoint(at));
        e.velocityB = fromB2(fb->GetBody()->GetLinearVelocityFromWorldPoint(at));
    }
    events_.push_back(std::move(e));
}

void ContactBook::end(b2Fixture* fa, b2Fixture* fb) {
    Collider* a = colliderOf(fa);
    Collider* b = colliderOf(fb);
    if (!a || !b || a == b)
        return;
    if (a->id_ > b->id_)
        std::swap(a, b);
    auto it = pairs_.find((std::uint64_t{a->id_} << 32) | b->id_);
    // A pair may already be gone, for example through endAll; its late end is then ignored. With
    // other fixtures still touching, the pair goes on.
    if (it == pairs_.end() || --it->second.contacts > 0)
        return;
    if (holding_) {
        // A pair already marked held has its key in the list.
        if (!it->second.held)
            held_.push_back(it->first);
        it->second.held = true;
        return;
    }
    finish(it);
}

void ContactBook::finish(Pairs::iterator it) {
    // Copied first, since erasing the entry destroys the pair that the rest still reads.
    Pair p = it->second;
    pairs_.erase(it);
    count(*p.a, p.layerB, -1);
    count(*p.b, p.layerA, -1);
    --p.a->pairCount_;
    --p.b->pairCount_;
    events_.push_back({p.a, p.b, false, p.trigger, {}, {}, {}, {}});
}

void ContactBook::settleHeld() {
    // A pair that came back and ended again can be listed twice: the first key finishes it and the
    // second finds nothing. One that is touching again is left alone.
    for (std::uint64_t key : std::exchange(held_, {})) {
        auto it = pairs_.find(key);
        if (it != pairs_.end() && it->second.held && it->second.contacts == 0)
            finish(it);
    }
}

void ContactBook::endAll(Collider& c) {
    if (c.pairCount_ == 0)
        return;
    // Keys are gathered first because finish erases from the map being walked. Sorting them makes
    // the exits go out in id order, whatever order the map has.
    std::vector<std::uint64_t> keys;
    for (auto& [key, p] : pairs_)
        if (p.a == &c || p.b == &c)
            keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    for (std::uint64_t key : keys)
        finish(pairs_.find(key));
}

// Moves this collider's share of its partners' counts from the old layer to the new one, without
// any enter or exit. Its own counts follow the partners' layers and stay as they are.
void ContactBook::changeLayer(Collider& c, int layer) {
    for (auto& [key, p] : pairs_) {
        if (p.a == &c) {
            count(*p.b, p.layerA, -1);
            p.layerA = layer;
            count(*p.b, layer, +1);
        } else if (p.b == &c) {
            count(*p.a, p.layerB, -1);
            p.layerB = layer;
            count(*p.a, layer, +1);
        }
    }
    c.layer_ = layer;
}

// Unlike endAll, this queues no exits and also drops the events still waiting that name the
// collider. Partners' counts are still put right, so they do not go on touching something that is
// gone.
void ContactBook::forget(Collider& c) {
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        Pair& p = it->second;
        if (p.a != &c && p.b != &c) {
            ++it;
            continue;
        }
        Collider& other = p.a == &c ? *p.b : *p.a;
        count(other, p.a == &c ? p.layerA : p.layerB, -1);
        --other.pairCount_;
        it = pairs_.erase(it);
    }
    c.pairCount_ = 0;
    c.touching_ = 0;
    c.layerCounts_ = {};
    std::erase_if(events_, [&](const Event& e) { return e.a == &c || e.b == &c; });
}

void ContactBook::deliver() {
    // A hook that calls deliver again returns here; the outer pass reaches whatever was queued.
    if (delivering_)
        return;
    delivering_ = true;
    // Hooks may queue more events (switching colliders off, for instance); this pass takes them too.
    for (std::size_t i = 0; i < events_.size(); ++i) {
        // Copied because a hook may add events, and a growing vector would move the one being
        // read.
        const Event e = events_[i];
        deliverSide(e, true);
        deliverSide(e, false);
    }
    events_.clear();
    delivering_ = false;
}

// Sends one side's view of an event to its collider's object, then to the object of its Rigidbody
// if that is a different one. Nothing is sent once either collider is gone.
void ContactBook::deliverSide(const Event& e, bool sideA) {
    Collider* ours = sideA ? e.a.get() : e.b.get();
    Collider* other = sideA ? e.b.get() : e.a.get();
    if (!ours || !other)
        return;
    // Held as Refs because the first hook may destroy objects or colliders that the second send
    // needs, so they are looked up again before use.
    Ref<Object> own = &ours->object();
    Rigidbody* body = ours->attachedRigidbody();
    Ref<Object> bodyObject = body && &body->object() != &ours->object() ? &body->object() : nullptr;

    Ref<Collider> otherRef = other;
    auto send = [&](Object& target) {
        if (!otherRef)
            return;
        if (e.trigger) {
            if (e.enter)
                world_.sendTriggerEnter(target, *otherRef);
            else
                world_.sendTriggerExit(target, *otherRef);
            return;
        }
        Collider* theirs = otherRef.get();
        Collider* mine = sideA ? e.a.get() : e.b.get();
        if (!mine)
            return;
        Collision c;
        c.collider = theirs;
        c.otherCollider = mine;
        c.rigidbody = theirs->attachedRigidbody();
        if (e.enter) {
            // The stored normal runs from a to b, but a hook wants it from the other side toward
            // its own, so side a gets it reversed.
            c.normal = sideA ? -e.normal : e.normal;
            c.point = e.point;
            // If a falls at 5 onto a still b, side a sees b coming up at 5 and side b sees a
            // coming down at 5.
            c.relativeVelocity = sideA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
        } else {
            Rigidbody* mineBody = mine->attachedRigidbody();
            // Exits store no velocities, so the bodies' current ones are used; a side without a
            // Rigidbody counts as still.
            Vec2 vo = c.rigidbody ? c.rigidbody->velocity() : Vec2{};
            Vec2 vm = mineBody ? mineBody->velocity() : Vec2{};
            c.relativeVelocity = vo - vm;
        }
        if (e.enter)
            world_.sendCollisionEnter(target, c);
        else
            world_.sendCollisionExit(target, c);
    };
    if (Object* o = own.get())
        send(*o);
    if (Object* o = bodyObject.get())
        send(*o);
}

} // namespace engine
