#include "Scripts/FindLina.hpp"

#include "Scripts/LevelMusic.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Registry.hpp"

void FindLina::onTriggerEnter(engine::Collider& other) {
    if (done)
        return;
    done = true;
    // The entering object is the one carrying the collider's body (the collider may sit on a child).
    engine::Rigidbody* body = other.attachedRigidbody();
    engine::Object& entering = body ? body->object() : other.object();
    if (auto* animator = entering.get<engine::Animator>())
        animator->setTrigger("FindLina");
    if (auto* music = world().find<LevelMusic>())
        music->PlayFindLina();
    world().remove(object(), removeSeconds);
}

ENGINE_REGISTER(FindLina) {}
