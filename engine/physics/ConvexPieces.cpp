#include "engine/physics/ConvexPieces.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float tolerance = 1e-9f;

float cross(Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Drops corners that repeat their neighbour or sit on the line between their neighbours.
void clean(std::vector<Vec2>& p) {
    bool changed = true;
    while (changed && p.size() >= 3) {
        changed = false;
        for (std::size_t i = 0; i < p.size() && p.size() >= 3; ++i) {
            const Vec2 prev = p[(i + p.size() - 1) % p.size()];
            const Vec2 next = p[(i + 1) % p.size()];
            if ((p[i] - prev).length() < 1e-6f || std::fabs(cross(prev, p[i], next)) <= tolerance) {
                p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
            }
        }
    }
}

bool isConvex(const std::vector<Vec2>& p) {
    for (std::size_t i = 0; i < p.size(); ++i)
        if (cross(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]) < -tolerance)
            return false;
    return true;
}

// Inside or on the edge of the counter-clockwise triangle a, b, c.
bool inTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return cross(a, b, p) >= -tolerance && cross(b, c, p) >= -tolerance && cross(c, a, p) >= -tolerance;
}

// True when two edges that do not share a corner cross or touch.
bool crossesItself(const std::vector<Vec2>& p) {
    const std::size_t n = p.size();
    auto side = [](Vec2 a, Vec2 b, Vec2 c) {
        const float v = cross(a, b, c);
        return v > tolerance ? 1 : (v < -tolerance ? -1 : 0);
    };
    auto onSegment = [](Vec2 a, Vec2 b, Vec2 c) {
        return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
               c.y <= std::max(a.y, b.y);
    };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            if (j == i + 1 || (i == 0 && j == n - 1))
                continue;
            const Vec2 a = p[i], b = p[(i + 1) % n], c = p[j], d = p[(j + 1) % n];
            const int d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
            if (d1 * d2 < 0 && d3 * d4 < 0)
                return true;
            if ((d1 == 0 && onSegment(c, d, a)) || (d2 == 0 && onSegment(c, d, b)) ||
                (d3 == 0 && onSegment(a, b, c)) || (d4 == 0 && onSegment(a, b, d)))
                return true;
        }
    return false;
}

// The convex hull, counter-clockwise, without collinear corners.
std::vector<Vec2> hull(std::vector<Vec2> p) {
    std::sort(p.begin(), p.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Vec2> h(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= tolerance)
            --k;
        h[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(h[k - 2], h[k - 1], p[i]) <= tolerance)
            --k;
        h[k++] = p[i];
    }
    h.resize(k > 0 ? k - 1 : 0);
    return h;
}

using Piece = std::vector<std::size_t>; // indices into the outline, counter-clockwise

// Ear clipping: false when no ear is left to cut (the outline crosses itself).
bool triangulate(const std::vector<Vec2>& p, std::vector<Piece>& triangles) {
    std::vector<std::size_t> left(p.size());
    for (std::size_t i = 0; i < p.size(); ++i)
        left[i] = i;
    while (left.size() > 3) {
        bool cut = false;
        for (std::size_t k = 0; k < left.size() && !cut; ++k) {
            const std::size_t a = left[(k + left.size() - 1) % left.size()], b = left[k],
                              c = left[(k + 1) % left.size()];
            if (cross(p[a], p[b], p[c]) <= tolerance)
                continue;
            bool empty = true;
            for (std::size_t j : left)
                if (j != a && j != b && j != c && p[j] != p[a] && p[j] != p[b] && p[j] != p[c] &&
                    inTriangle(p[j], p[a], p[b], p[c])) {
                    empty = false;
                    break;
                }
            if (!empty)
                continue;
            triangles.push_back({a, b, c});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
            cut = true;
        }
        if (!cut)
            return false;
    }
    if (cross(p[left[0]], p[left[1]], p[left[2]]) > tolerance)
        triangles.push_back(left);
    return true;
}

std::vector<Vec2> corners(const std::vector<Vec2>& p, const Piece& piece) {
    std::vector<Vec2> out;
    for (std::size_t i : piece)
        out.push_back(p[i]);
    return out;
}

// Joins two pieces along their shared edge u -> v of a (v -> u of b), or returns empty.
Piece join(const Piece& a, const Piece& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::size_t u = a[i], v = a[(i + 1) % a.size()];
        for (std::size_t j = 0; j < b.size(); ++j) {
            if (b[j] != v || b[(j + 1) % b.size()] != u)
                continue;
            // a up to u, then b's corners after u round to before v, then v and the rest of a.
            Piece joined(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            for (std::size_t k = 2; k < b.size(); ++k)
                joined.push_back(b[(j + k) % b.size()]);
            joined.insert(joined.end(), a.begin() + static_cast<std::ptrdiff_t>(i) + 1, a.end());
            return joined;
        }
    }
    return {};
}

// Merges neighbouring pieces while the union stays convex and small enough (Hertel-Mehlhorn).
void merge(const std::vector<Vec2>& p, std::vector<Piece>& pieces, std::size_t maxCorners) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < pieces.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < pieces.size() && !merged; ++j) {
                Piece joined = join(pieces[i], pieces[j]);
                if (joined.empty() || joined.size() > maxCorners || !isConvex(corners(p, joined)))
                    continue;
                pieces[i] = std::move(joined);
                pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
            }
    }
}

} // namespace

float signedArea(const std::vector<Vec2>& p) {
    float twice = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec2 a = p[i], b = p[(i + 1) % p.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

bool convexPieces(const std::vector<Vec2>& outline, std::vector<std::vector<Vec2>>& out,
                  std::size_t maxCorners) {
    maxCorners = std::max<std::size_t>(maxCorners, 3);
    std::vector<Vec2> p = outline;
    clean(p);
    if (p.size() < 3)
        return true;
    // An outline that crosses itself has no inside to split: its convex hull stands in for it.
    const bool simple = !crossesItself(p);
    if (!simple) {
        p = hull(p);
        if (p.size() < 3)
            return false;
    }
    if (signedArea(p) < 0)
        std::reverse(p.begin(), p.end());
    if (p.size() <= maxCorners && isConvex(p)) {
        out.push_back(std::move(p));
        return simple;
    }
    std::vector<Piece> pieces;
    const bool cut = triangulate(p, pieces);
    merge(p, pieces, maxCorners);
    for (const Piece& piece : pieces)
        out.push_back(corners(p, piece));
    return simple && cut;
}

} // namespace engine
