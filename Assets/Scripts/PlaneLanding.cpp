/*
 * Turns the first suitable exit from the strip's trigger into a landing. onTriggerExit does the
 * immediate part: it sets done, swaps the flying plane for the landed picture, changes the music
 * and starts SoldierWalking, which waits and then hides the strip and creates the soldiers.
 * Missing objects and components are skipped one by one, so the rest of the sequence still runs.
 */
#include "Scripts/PlaneLanding.hpp"

#include "Scripts/EnemyPlane.hpp"
#include "Scripts/LevelMusic.hpp"
#include "Scripts/PlaneCome.hpp"
#include "Scripts/Soldier.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/scene/SceneLibrary.hpp"

ENGINE_REGISTER(PlaneLanding) {
    t.field("Soldier1", &PlaneLanding::Soldier1);
    t.field("Soldier2", &PlaneLanding::Soldier2);
}

void PlaneLanding::onTriggerExit(engine::Collider& other) {
    // With the strip at x 10 the limit is 6: an object leaving at 6.5 lands, one at 6 or less is
    // ignored and done stays false for the next.
    if (done || !(other.object().transform().position().x > transform().position().x - landingReach))
        return;
    done = true;
    if (auto* strip = object().get<engine::BoxCollider>())
        strip->setTrigger(false);

    if (auto* plane = world().find<EnemyPlane>())
        world().remove(plane->object());
    if (auto* announcer = world().find<PlaneCome>())
        world().remove(announcer->object());
    if (auto* music = world().find<LevelMusic>())
        music->PlayPlanLanding();
    if (auto* animator = other.object().get<engine::Animator>())
        animator->setTrigger("Idle");

    // Enables the animator before its "Start" trigger is set, since it is off until the landing.
    showLanding(true);
    if (auto* animator = object().get<engine::Animator>())
        animator->setTrigger("Start");
    startRoutine(SoldierWalking());
}

engine::Routine PlaneLanding::SoldierWalking() {
    co_await engine::wait(soldiersSeconds);
    showLanding(false);
    if (auto* capsule = object().get<engine::CapsuleCollider>())
        capsule->setEnabled(false);
    if (Soldier1)
        Soldier::CreateAtTemplatePosition(world(), *Soldier1);
    if (Soldier2)
        Soldier::CreateAtTemplatePosition(world(), *Soldier2);
}

engine::SpriteRenderer* PlaneLanding::childPicture() const {
    // Looks at direct children only, in their order; deeper objects are not searched.
    for (engine::Object* child : transform().children())
        if (auto* picture = child->get<engine::SpriteRenderer>())
            return picture;
    return nullptr;
}

void PlaneLanding::showLanding(bool on) {
    if (auto* animator = object().get<engine::Animator>())
        animator->setEnabled(on);
    if (auto* picture = childPicture())
        picture->setEnabled(on);
}
