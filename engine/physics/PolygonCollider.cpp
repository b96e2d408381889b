/*
 * Turns an outline, or the pieces given in its place, into convex polygons for the collider's
 * shape, with both setters announcing their change through shapeChanged().
 */
#include "engine/physics/PolygonCollider.hpp"

#include "engine/core/Log.hpp"
#include "engine/physics/ConvexPieces.hpp"

namespace engine {

void PolygonCollider::setPoints(std::vector<Vec2> points) {
    points_ = std::move(points);
    shapeChanged();
}

void PolygonCollider::setPieces(std::vector<std::vector<Vec2>> pieces) {
    pieces_ = std::move(pieces);
    shapeChanged();
}

void PolygonCollider::buildShape(const ColliderPlacement& at, std::vector<ShapePiece>& out) const {
    const std::vector<std::vector<Vec2>> single{points_};
    bool simple = true;
    for (const auto& source : pieces_.empty() ? single : pieces_) {
        std::vector<Vec2> placed;
        // The offset is added before placement, so the placement acts on it as well.
        for (Vec2 p : source)
            placed.push_back(at.apply(p + offset()));
        std::vector<std::vector<Vec2>> convex;
        // convexPieces() stands left of the && so that it still runs for later pieces after one
        // has failed.
        simple = convexPieces(placed, convex) && simple;
        for (const auto& corners : convex) {
            ShapePiece piece;
            piece.kind = ShapePiece::Kind::polygon;
            piece.count = static_cast<int>(corners.size());
            std::copy(corners.begin(), corners.end(), piece.points.begin());
            out.push_back(piece);
        }
    }
    // warned_ is never reset, so a collider warns once however often its shape is rebuilt. It is
    // mutable because this method is const.
    if (!simple && !warned_) {
        warned_ = true;
        log::warning("PolygonCollider on \"", object().path(),
                     "\": the outline crosses itself; its convex hull collides instead");
    }
}

void PolygonCollider::describe(TypeBuilder<PolygonCollider>& t) {
    describeCollider(t);
    t.field("points", &PolygonCollider::points_);
    t.field("pieces", &PolygonCollider::pieces_);
}

ENGINE_REGISTER(PolygonCollider) {
    PolygonCollider::describe(t);
}

} // namespace engine
