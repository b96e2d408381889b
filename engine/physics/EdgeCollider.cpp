/*
 * Turns a list of points into separate two-point edge pieces, handed to the collider code as
 * shapes in the body's frame.
 */
#include "engine/physics/EdgeCollider.hpp"

namespace engine {

void EdgeCollider::setPoints(std::vector<Vec2> points) {
    points_ = std::move(points);
    shapeChanged();
}

void EdgeCollider::buildShape(const ColliderPlacement& at, std::vector<ShapePiece>& out) const {
    // Written as i + 1 so an empty list cannot wrap below zero: 3 points give 2 edges, a single
    // point gives none.
    for (std::size_t i = 0; i + 1 < points_.size(); ++i) {
        ShapePiece piece;
        piece.kind = ShapePiece::Kind::edge;
        piece.count = 2;
        piece.points[0] = at.apply(points_[i] + offset());
        piece.points[1] = at.apply(points_[i + 1] + offset());
        out.push_back(piece);
    }
}

void EdgeCollider::describe(TypeBuilder<EdgeCollider>& t) {
    describeCollider(t);
    t.field("points", &EdgeCollider::points_);
}

ENGINE_REGISTER(EdgeCollider) {
    EdgeCollider::describe(t);
}

} // namespace engine
