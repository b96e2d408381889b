#include "engine/render/Camera.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

#include <cmath>

namespace engine {

namespace {

// The view's centre on one axis: inside [low, low + size] with halfView on each side, or the middle
// of the range when the view is wider than it.
float clampAxis(float centre, float halfView, float low, float size) {
    if (2 * halfView >= size)
        return low + size / 2;
    return clamp(centre, low + halfView, low + size - halfView);
}

} // namespace

void Camera::follow(float dt, Vec2 targetDrawOffset) {
    Object* followed = target.get();
    if (!followed)
        return;
    const Vec2 goal = followed->transform().position().xy() + targetDrawOffset + offset;
    const Vec3 here = transform().position();
    // Exponential closing is independent of the frame rate: the same gap is left after one second
    // whether it took 30 frames or 144.
    const float keep = followSmoothing > 0 ? std::exp(-followSmoothing * dt) : 0.0f;
    const Vec2 next = goal + (here.xy() - goal) * keep;
    transform().setPosition({next.x, next.y, here.z});
}

Vec2 Camera::viewCenter(float aspect, Vec2 ownDrawOffset) const {
    Vec2 centre = transform().position().xy() + ownDrawOffset;
    // A following camera without bounds of its own keeps to the stage's terrain.
    const bool own = bounds.width > 0 && bounds.height > 0;
    const Rect& kept = own || !target ? bounds : world().terrainBounds();
    if (kept.width > 0 && kept.height > 0) {
        centre.x = clampAxis(centre.x, lensSize * aspect, kept.x, kept.width);
        centre.y = clampAxis(centre.y, lensSize, kept.y, kept.height);
    }
    return centre;
}

ENGINE_REGISTER(Camera) {
    t.field("lensSize", &Camera::lensSize);
    t.field("target", &Camera::target);
    t.field("followSmoothing", &Camera::followSmoothing);
    t.field("offset", &Camera::offset);
    t.field("bounds", &Camera::bounds);
    t.field("backgroundColor", &Camera::backgroundColor);
}

} // namespace engine
