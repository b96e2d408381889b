/*
 * Turns collider pieces into Box2D shapes held by value. shapesOf runs the pieces through toBox2D,
 * which checks circles and edges itself and sends polygon corners through safeHull; a piece that
 * fails gives nothing and is skipped.
 */
#include "engine/physics/Box2DHelpers.hpp"

#include "engine/physics/PhysicsBody.hpp"

#include <algorithm>

namespace engine {

namespace {

// Twice the signed area of triangle o, a, b: positive when the path turns left at a, zero when the
// three lie on one line.
float cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex hull of a piece's corners, counter-clockwise, after welding corners closer than Box2D
// does; empty when too little area is left for a Box2D polygon.
std::vector<b2Vec2> safeHull(const ShapePiece& piece) {
    constexpr float weld = 0.5f * b2_linearSlop;
    std::vector<b2Vec2> ps;
    for (int i = 0; i < piece.count; ++i) {
        const Vec2 p = piece.points[static_cast<std::size_t>(i)];
        if (!finite(p))
            return {};
        const b2Vec2 v = toB2(p);
        // The first of several close corners is kept; later ones within the weld distance are
        // dropped.
        if (std::none_of(ps.begin(), ps.end(),
                         [&](b2Vec2 q) { return b2DistanceSquared(v, q) < weld * weld; }))
            ps.push_back(v);
    }
    if (ps.size() < 3)
        return {};
    // The hull walk below needs the points from left to right, ties from bottom to top.
    std::sort(ps.begin(), ps.end(),
              [](b2Vec2 a, b2Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<b2Vec2> hull(2 * ps.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < ps.size(); ++i) {
        // Dropping the last point on a right turn or a straight line keeps the chain convex and
        // without collinear corners.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], ps[i]) <= 0)
            --k;
        hull[k++] = ps[i];
    }
    // The upper chain runs back from right to left; lower keeps it from popping the finished lower
    // chain.
    for (std::size_t i = ps.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], ps[i]) <= 0)
            --k;
        hull[k++] = ps[i];
    }
    // The walk ends on its starting point, so the last entry repeats the first.
    hull.resize(k - 1);
    float twiceArea = 0;
    for (std::size_t i = 0; i < hull.size(); ++i)
        twiceArea += b2Cross(hull[i], hull[(i + 1) % hull.size()]);
    // The sum is twice the area: a unit square gives 2, and the limit stands for 0.000001 square
    // metres.
    if (hull.size() < 3 || hull.size() > b2_maxPolygonVertices || twiceArea < 2e-6f)
        return {};
    return hull;
}

std::optional<Shape> toBox2D(const ShapePiece& piece) {
    switch (piece.kind) {
    case ShapePiece::Kind::circle: {
        if (!finite(piece.points[0]) || !std::isfinite(piece.radius) || piece.radius <= 0)
            return std::nullopt;
        b2CircleShape c;
        c.m_p = toB2(piece.points[0]);
        c.m_radius = piece.radius;
        return c;
    }
    case ShapePiece::Kind::edge: {
        const Vec2 a = piece.points[0], b = piece.points[1];
        if (!finite(a) || !finite(b) || (b - a).length() < b2_linearSlop)
            return std::nullopt;
        b2EdgeShape e;
        e.SetTwoSided(toB2(a), toB2(b));
        return e;
    }
    case ShapePiece::Kind::polygon: {
        const std::vector<b2Vec2> hull = safeHull(piece);
        if (hull.empty())
            return std::nullopt;
        b2PolygonShape p;
        p.Set(hull.data(), static_cast<int32>(hull.size()));
        return p;
    }
    }
    return std::nullopt;
}

} // namespace

// The pointer leads into the variant itself, so it is good only while s lives, stays in place and
// keeps its alternative.
b2Shape* shapeOf(Shape& s) {
    return std::visit([](auto& x) -> b2Shape* { return &x; }, s);
}

// The result can be shorter than pieces, so an index in one need not match the other.
std::vector<Shape> shapesOf(const std::vector<ShapePiece>& pieces) {
    std::vector<Shape> shapes;
    for (const ShapePiece& piece : pieces)
        if (auto s = toBox2D(piece))
            shapes.push_back(std::move(*s));
    return shapes;
}

} // namespace engine
