/*
 * Turns an object toward the player by comparing x positions each frame and writing either the
 * scales remembered on the first frame or their negatives. Writing from remembered values, not
 * negating the current ones, keeps repeated frames on the same side from flipping the picture back
 * and forth.
 */
#include "Scripts/Levels/Namiq.hpp"

#include "Scripts/JumpHere.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Registry.hpp"

namespace {

void setScaleX(engine::Transform& t, float x) {
    const engine::Vec3 s = t.localScale();
    t.setLocalScale({x, s.y, s.z});
}

void setScaleY(engine::Transform& t, float y) {
    const engine::Vec3 s = t.localScale();
    t.setLocalScale({s.x, y, s.z});
}

} // namespace

void Namiq::onFirstFrame() {
    player = world().find<Player>();
    _transformScaleX = transform().localScale().x;
    for (engine::Object* child : transform().children())
        if (auto* marker = child->getInChildren<JumpHere>(true)) {
            jumpHere = marker;
            break;
        }
    // Without a marker the stored y scale stays 0, which is never applied, because onFrame returns
    // before it touches a marker.
    if (jumpHere)
        _transformScaleYJumpHere = jumpHere->transform().localScale().y;
}

void Namiq::onFrame() {
    if (!isBicycleLevel2_2 || !player)
        return;
    engine::Object* marker = jumpHere ? &jumpHere->object() : nullptr;
    auto* markerAnimator = marker ? marker->get<engine::Animator>() : nullptr;
    // A starting x scale of 0.5 becomes -0.5 while the player is further right; equal x positions
    // take the other branch and restore 0.5.
    if (player->transform().position().x > transform().position().x) {
        setScaleX(transform(), -_transformScaleX);
        if (!marker)
            return;
        setScaleY(marker->transform(), -_transformScaleYJumpHere);
        if (markerAnimator)
            markerAnimator->setEnabled(false);
        if (auto* sprite = marker->getInChildren<engine::SpriteRenderer>(true)) {
            sprite->color = {1, 0, 0, 1};
            sprite->setEnabled(true);
        }
    } else {
        setScaleX(transform(), _transformScaleX);
        if (!marker)
            return;
        setScaleY(marker->transform(), _transformScaleYJumpHere);
        if (markerAnimator)
            markerAnimator->setEnabled(true);
    }
}

ENGINE_REGISTER(Namiq) {
    t.field("isBicycleLevel2_2", &Namiq::isBicycleLevel2_2);
}
