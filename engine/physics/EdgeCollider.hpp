#pragma once

#include "engine/physics/Collider.hpp"

namespace engine {

// A line through points in its object's coordinates, solid from both sides. It has no inside: it
// holds no point, and two edges never meet each other.
class EdgeCollider : public Collider {
public:
    const std::vector<Vec2>& points() const { return points_; }
    void setPoints(std::vector<Vec2> points);

    static void describe(TypeBuilder<EdgeCollider>& t);

protected:
    void buildShape(const ColliderPlacement& at, std::vector<ShapePiece>& out) const override;

private:
    std::vector<Vec2> points_{{-0.5f, 0}, {0.5f, 0}};
};

} // namespace engine
