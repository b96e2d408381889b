/*
 * Carries a stage from the exit request to its end canvas. A trigger contact or a direct call
 * reaches DoExit, which starts either exit or playAnimation, and playAnimation itself goes on into
 * exit. There the player is hidden where needed and ShowCanvas records the result and switches the
 * canvases. The flag done turns later requests away, and animated_ tells exit that the animation
 * path was taken.
 */
#include "Scripts/LevelExit.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/GameEndCanvas.hpp"
#include "Scripts/GamePlayCanvas.hpp"
#include "Scripts/NextLexelCanvas.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Canvas.hpp"

namespace {

// Switches the canvas of the session's child that carries script T.
template <class T> void setSessionCanvas(engine::World& world, bool on) {
    GamePlay* session = world.find<GamePlay>();
    if (!session)
        return;
    // Only the Canvas component is switched, not the active state of its object; a missing child
    // or canvas changes nothing.
    if (engine::Component* child = session->object().getInChildren<T>(true))
        if (auto* canvas = child->object().get<engine::Canvas>())
            canvas->setEnabled(on);
}

} // namespace

void LevelExit::onFirstFrame() {
    setSessionCanvas<GameEndCanvas>(world(), false);
    setSessionCanvas<NextLexelCanvas>(world(), false);
    player = findPlayer();
    if (player)
        firstPos = player->transform().position();
}

engine::Object* LevelExit::findPlayer() {
    for (const auto& o : world().objects())
        if (o->live() && o->activeInHierarchy() && o->layerName() == "Player" && o->get<engine::Rigidbody>())
            return o.get();
    return nullptr;
}

void LevelExit::onTriggerEnter(engine::Collider& other) {
    (void)other;
    // The entering collider is not examined, and the request is not forced, so a closed exit stays
    // closed.
    DoExit(false);
}

void LevelExit::DoExit(bool force) {
    if (force)
        CanExit = true;
    else if (!CanExit)
        return;
    if (done)
        return;
    HasExit.raise();
    done = true;
    if (PlayAnimationTrigger.empty()) {
        startRoutine(exit());
        return;
    }
    // The box stops being a trigger for the closing animation; exit turns it back into one.
    if (auto* box = object().get<engine::BoxCollider>())
        box->setTrigger(false);
    if (PlayAnimationFirstPos && player)
        player->transform().setPosition(firstPos);
    startRoutine(playAnimation());
}

engine::Routine LevelExit::playAnimation() {
    // With AnimationWait 1, PlayAnimationSeconds 3 and ExitWait 0.5, the end canvas comes about
    // 4.5 seconds after the request.
    co_await engine::wait(AnimationWait);
    animated_ = true;
    if (engine::Object* p = player.get()) {
        // A static body is not moved by forces or gravity while the animation runs.
        if (auto* body = p->get<engine::Rigidbody>())
            body->setBodyType(engine::BodyType::static_);
        if (auto* animator = p->getInChildren<engine::Animator>(true))
            animator->setTrigger(PlayAnimationTrigger);
    }
    co_await engine::wait(PlayAnimationSeconds);
    co_await exit();
}

engine::Routine LevelExit::exit() {
    co_await engine::wait(ExitWait);
    if (auto* box = object().get<engine::BoxCollider>())
        box->setTrigger(true);
    // keepAnimation counts only after the animation path; without a closing animation the player
    // is hidden even when it is set.
    if (!(animated_ && keepAnimation))
        if (engine::Object* p = player.get())
            p->setActive(false);
    ShowCanvas();
}

void LevelExit::ShowCanvas() {
    // The result is kept from this moment, so leaving by any button (or the game being closed)
    // loses nothing.
    if (auto* session = world().find<GamePlay>(); session && !session->object().removalPending())
        session->RecordCompletedStage();
    setSessionCanvas<GameEndCanvas>(world(), true);
    setSessionCanvas<GamePlayCanvas>(world(), false);
}

ENGINE_REGISTER(LevelExit) {
    t.field("PlayAnimationTrigger", &LevelExit::PlayAnimationTrigger);
    t.field("PlayAnimationSeconds", &LevelExit::PlayAnimationSeconds);
    t.field("PlayAnimationFirstPos", &LevelExit::PlayAnimationFirstPos);
    t.field("CanExit", &LevelExit::CanExit);
    t.field("ExitWait", &LevelExit::ExitWait);
    t.field("AnimationWait", &LevelExit::AnimationWait);
    t.field("keepAnimation", &LevelExit::keepAnimation);
    t.operation("DoExit", &LevelExit::DoExit);
    t.operation("ShowCanvas", &LevelExit::ShowCanvas);
}
