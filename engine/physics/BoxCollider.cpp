/*
 * Produces one polygon piece from the offset and size. A changed size goes through shapeChanged,
 * while an equal one returns early and costs no rebuild.
 */
#include "engine/physics/BoxCollider.hpp"

namespace engine {

void BoxCollider::setSize(Vec2 size) {
    if (size == size_)
        return;
    size_ = size;
    shapeChanged();
}

void BoxCollider::buildShape(const ColliderPlacement& at, std::vector<ShapePiece>& out) const {
    addBox(at, offset(), size_, out);
}

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
    describeCollider(t);
    t.field("size", &BoxCollider::size_, checkSize);
}

ENGINE_REGISTER(BoxCollider) {
    BoxCollider::describe(t);
}

} // namespace engine
