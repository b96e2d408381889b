#pragma once

#include "engine/physics/Collider.hpp"

#include <array>

namespace engine {

// Which way a capsule's long side runs.
enum class CapsuleDirection { vertical, horizontal };

template <> struct EnumNames<CapsuleDirection> {
    static constexpr std::array names{"vertical", "horizontal"};
};

// A capsule: a box with round ends, made of two circles and a box. Its size is the full width and
// height; when its long side is not the longer one it is a circle that fits inside that size.
class CapsuleCollider : public Collider {
public:
    // Width and height in the object's units; resizing at run time keeps the contacts that go on.
    Vec2 size() const { return size_; }
    void setSize(Vec2 size);
    CapsuleDirection direction() const { return direction_; }
    void setDirection(CapsuleDirection direction);

    static void describe(TypeBuilder<CapsuleCollider>& t);

protected:
    void buildShape(const ColliderPlacement& at, std::vector<ShapePiece>& out) const override;

private:
    Vec2 size_{0.5f, 1};
    CapsuleDirection direction_ = CapsuleDirection::vertical;
};

} // namespace engine
