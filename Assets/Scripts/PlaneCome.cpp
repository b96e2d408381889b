/*
 * Starts the plane-arrival music when a collider enters, if the scene has a LevelMusic.
 */
#include "Scripts/PlaneCome.hpp"

#include "Scripts/LevelMusic.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

ENGINE_REGISTER(PlaneCome) {}

void PlaneCome::onTriggerEnter(engine::Collider&) {
    if (auto* music = world().find<LevelMusic>())
        music->PlayPlanCome();
}
