#pragma once

#include "engine/physics/Collider.hpp"

namespace engine {

// An axis-aligned box in its object's coordinates (turning and scaling with the object).
class BoxCollider : public Collider {
public:
    // Width and height in the object's units; resizing at run time keeps the contacts that go on.
    Vec2 size() const { return size_; }
    void setSize(Vec2 size);

    static void describe(TypeBuilder<BoxCollider>& t);

protected:
    void buildShape(const ColliderPlacement& at, std::vector<ShapePiece>& out) const override;

private:
    Vec2 size_{1, 1};
};

} // namespace engine
