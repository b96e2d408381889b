/*
 * Answers ray, point and box queries against the Box2D world and turns its shapes into debug
 * lines. The overlap queries let Box2D propose fixtures whose bounds are near a box, then test the
 * layer and exact shape of each in a callback. They end in sortByJoinOrder(), since one collider
 * can be found through several fixtures. The ray query narrows to the nearest hit while Box2D runs
 * it. The debug drawing walks bodies_ itself and sends each shape through a b2Draw subclass that
 * appends to the caller's vector.
 */
#include "engine/physics/Box2DHelpers.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/PhysicsBody.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Box2D's debug drawing interface, collecting lines.
class LineCollector : public b2Draw {
public:
    // Keeps a reference to the vector, so the vector must outlive the collector.
    explicit LineCollector(std::vector<DebugLine>& out) : out_(out) {}
    void DrawPolygon(const b2Vec2* v, int32 count, const b2Color& color) override {
        // The modulo closes the outline: with 4 corners, i = 3 draws from v[3] back to v[0].
        for (int32 i = 0; i < count; ++i)
            line(v[i], v[(i + 1) % count], color);
    }
    void DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& color) override {
        DrawPolygon(v, count, color);
    }
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override {
        constexpr int segments = 16;
        for (int i = 0; i < segments; ++i) {
            // Each segment spans 22.5 degrees, and the last one ends at a full turn, where the
            // first began.
            const float a0 = 2 * b2_pi * static_cast<float>(i) / segments;
            const float a1 = 2 * b2_pi * static_cast<float>(i + 1) / segments;
            line(center + radius * b2Vec2(std::cos(a0), std::sin(a0)),
                 center + radius * b2Vec2(std::cos(a1), std::sin(a1)), color);
        }
    }
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                         const b2Color& color) override {
        DrawCircle(center, radius, color);
        // The spoke along the axis makes the rotation visible, which a plain circle would hide.
        line(center, center + radius * axis, color);
    }
    void DrawSegment(const b2Vec2& a, const b2Vec2& b, const b2Color& color) override { line(a, b, color); }
    void DrawTransform(const b2Transform&) override {}
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override {
        // Half the cross's width: a size of 10 gives arms of 0.05 units, so a cross 0.1 units
        // wide.
        const float h = size * 0.005f;
        line(p - b2Vec2(h, 0), p + b2Vec2(h, 0), color);
        line(p - b2Vec2(0, h), p + b2Vec2(0, h), color);
    }

private:
    void line(b2Vec2 a, b2Vec2 b, const b2Color& c) {
        out_.push_back({fromB2(a), fromB2(b), {c.r, c.g, c.b, c.a}});
    }
    std::vector<DebugLine>& out_;
};

} // namespace

// std::unique removes only neighbouring duplicates, so the sort has to come first. Entries for the
// same collider share its id and therefore end up side by side.
void Physics::sortByJoinOrder(std::vector<Collider*>& colliders) {
    std::sort(colliders.begin(), colliders.end(),
              [](const Collider* a, const Collider* b) { return a->id_ < b->id_; });
    colliders.erase(std::unique(colliders.begin(), colliders.end()), colliders.end());
}

std::optional<RaycastHit> Physics::raycast(Vec2 origin, Vec2 direction, float distance, std::uint32_t mask,
                                           bool hitTriggers) const {
    // With a unit direction, distance is measured in world units however long the caller's vector
    // is.
    const Vec2 dir = direction.normalized();
    // Box2D asserts on a ray of no length.
    if (!finite(origin) || !finite(dir) || dir == Vec2{} || !std::isfinite(distance) || distance < 1e-6f)
        return std::nullopt;
    class Ray : public b2RayCastCallback {
    public:
        Ray(std::uint32_t mask, bool triggers) : mask_(mask), triggers_(triggers) {}
        // Box2D reports fixtures in no fixed order, and the return value steers the rest of the
        // cast. A return of -1 ignores the fixture, while returning the fraction cuts the ray off
        // there. Later reports can then only be as near or nearer, so the last hit stored is the
        // nearest.
        float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal,
                            float fraction) override {
            Collider* c = colliderOf(f);
            if (!c || !(mask_ & (1u << c->layer_)) || (!triggers_ && f->IsSensor()))
                return -1; // look past it
            // The distance field holds the fraction of the ray for now. It is scaled after the
            // cast: 0.25 along a ray of 8 units becomes 2.
            hit = {c, fromB2(point), fromB2(normal), fraction};
            return fraction;
        }
        std::optional<RaycastHit> hit;

    private:
        std::uint32_t mask_;
        bool triggers_;
    } ray(mask, hitTriggers);
    box2d_->RayCast(&ray, toB2(origin), toB2(origin + dir * distance));
    if (ray.hit)
        ray.hit->distance *= distance;
    return ray.hit;
}

std::vector<Collider*> Physics::overlapPoint(Vec2 point, std::uint32_t mask) const {
    std::vector<Collider*> out;
    if (!finite(point))
        return out;
    const b2Vec2 p = toB2(point);
    // The box below only selects candidates by their bounds, so TestPoint() decides whether the
    // shape really holds the point. The callback returns true each time because all matches are
    // wanted, not just the first.
    QueryAdapter query([&](b2Fixture* f) {
        Collider* c = colliderOf(f);
        if (c && (mask & (1u << c->layer_)) && f->TestPoint(p))
            out.push_back(c);
        return true;
    });
    b2AABB box;
    // A point has no extent, so a small margin on each side gives the query a real box.
    box.lowerBound = p - b2Vec2(b2_linearSlop, b2_linearSlop);
    box.upperBound = p + b2Vec2(b2_linearSlop, b2_linearSlop);
    box2d_->QueryAABB(&query, box);
    sortByJoinOrder(out);
    return out;
}

std::vector<Collider*> Physics::overlapBox(Vec2 center, Vec2 size, std::uint32_t mask, float degrees) const {
    std::vector<Collider*> out;
    if (!finite(center) || !finite(size) || !std::isfinite(degrees))
        return out;
    b2PolygonShape shape;
    // Half extents, as SetAsBox() expects. A negative size counts as its absolute value, so (2,
    // -4) gives 1 and 2. A zero size is raised to Box2D's slop, which keeps the polygon from
    // collapsing to a line.
    const float hx = std::max(std::fabs(size.x), b2_linearSlop) / 2,
                hy = std::max(std::fabs(size.y), b2_linearSlop) / 2;
    shape.SetAsBox(hx, hy);
    const b2Transform at(toB2(center), b2Rot(degrees * degToRad));
    // The upright bounds of the turned box: a 2 by 2 box at 45 degrees needs about 2.83 units each
    // way. Corners of these bounds lie outside the box itself, hence the exact overlap test in the
    // callback.
    b2AABB box;
    shape.ComputeAABB(&box, at, 0);
    QueryAdapter query([&](b2Fixture* f) {
        Collider* c = colliderOf(f);
        if (c && (mask & (1u << c->layer_)) &&
            b2TestOverlap(&shape, 0, f->GetShape(), 0, at, f->GetBody()->GetTransform()))
            out.push_back(c);
        return true;
    });
    box2d_->QueryAABB(&query, box);
    sortByJoinOrder(out);
    return out;
}

void Physics::collectDebugLines(std::vector<DebugLine>& out) {
    LineCollector draw(out);
    const b2Color sensor(1, 0.85f, 0.25f), still(0.5f, 0.9f, 0.5f), kinematic(0.5f, 0.6f, 0.95f),
        moving(0.95f, 0.6f, 0.6f), asleep(0.6f, 0.6f, 0.6f), off(0.45f, 0.45f, 0.3f);
    for (auto& body : bodies_) {
        const b2Body* b = body->body;
        const b2Transform& xf = b->GetTransform();
        // The order of the tests matters: a disabled body shows as off whatever its type, and
        // sleep is looked at only for dynamic bodies.
        const b2Color& base = !b->IsEnabled()                    ? off
                              : b->GetType() == b2_staticBody    ? still
                              : b->GetType() == b2_kinematicBody ? kinematic
                              : b->IsAwake()                     ? moving
                                                                 : asleep;
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            // Sensors have their own colour only while the body is enabled, so a disabled trigger
            // still reads as off.
            const b2Color& color = f->IsSensor() && b->IsEnabled() ? sensor : base;
            const b2Shape* shape = f->GetShape();
            switch (shape->GetType()) {
            case b2Shape::e_circle: {
                const auto* c = static_cast<const b2CircleShape*>(shape);
                // The centre is a point and takes the whole transform; the axis is a direction and
                // takes only the rotation.
                draw.DrawSolidCircle(b2Mul(xf, c->m_p), c->m_radius, xf.q.GetXAxis(), color);
                break;
            }
            case b2Shape::e_polygon: {
                const auto* p = static_cast<const b2PolygonShape*>(shape);
                // Box2D polygons never have more corners than this, so the fixed array is large
                // enough.
                b2Vec2 v[b2_maxPolygonVertices];
                for (int32 i = 0; i < p->m_count; ++i)
                    v[i] = b2Mul(xf, p->m_vertices[i]);
                draw.DrawPolygon(v, p->m_count, color);
                break;
            }
            case b2Shape::e_edge: {
                const auto* e = static_cast<const b2EdgeShape*>(shape);
                draw.DrawSegment(b2Mul(xf, e->m_vertex1), b2Mul(xf, e->m_vertex2), color);
                break;
            }
            default:
                break;
            }
        }
    }
}

} // namespace engine
