/*
 * Sets an entering sprite's colour to the tint and a leaving one's to a default Color, with no
 * memory of its earlier colour; objects without a SpriteRenderer are passed over.
 */
#include "Scripts/Sandbox/TintZone.hpp"

#include "engine/physics/Collider.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Registry.hpp"

void TintZone::onTriggerEnter(engine::Collider& other) {
    if (auto* sprite = other.object().get<engine::SpriteRenderer>())
        sprite->color = tint;
}

void TintZone::onTriggerExit(engine::Collider& other) {
    if (auto* sprite = other.object().get<engine::SpriteRenderer>())
        sprite->color = engine::Color{};
}

ENGINE_REGISTER(TintZone) {
    t.field("tint", &TintZone::tint);
}
