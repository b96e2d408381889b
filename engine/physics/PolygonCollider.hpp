#pragma once

#include "engine/physics/Collider.hpp"

namespace engine {

// A polygon in its object's coordinates: either the outline of a simple polygon (split into convex
// pieces of at most 8 corners for Box2D) or, when pieces are given, those convex pieces instead.
class PolygonCollider : public Collider {
public:
    // The outline's corners in order, either way round.
    const std::vector<Vec2>& points() const { return points_; }
    void setPoints(std::vector<Vec2> points);
    // Convex pieces that replace the outline while not empty; larger pieces are split as well.
    const std::vector<std::vector<Vec2>>& pieces() const { return pieces_; }
    void setPieces(std::vector<std::vector<Vec2>> pieces);

    static void describe(TypeBuilder<PolygonCollider>& t);

protected:
    void buildShape(const ColliderPlacement& at, std::vector<ShapePiece>& out) const override;

private:
    std::vector<Vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    std::vector<std::vector<Vec2>> pieces_;
    mutable bool warned_ = false;
};

} // namespace engine
