/*
 * Runs the viegle as a small state machine: the trigger picks the state from what entered, and
 * onFrame turns the state into motion. The body's velocity is written again on each frame in
 * states 2 and 3, while the bounce routine flips the horizontal direction on its own clock. State
 * 3 also settles the early-hit points and then keeps testing for the player's touch, which opens
 * the exit.
 */
#include "Scripts/Levels/Level6_3_viegle.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Absi.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/LevelMusic.hpp"
#include "Scripts/Levels/Level6_3_back.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/PolygonCollider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/Registry.hpp"

void Level6_3_viegle::onFirstFrame() {
    player = world().find<Player>();
}

void Level6_3_viegle::onTriggerEnter(engine::Collider& other) {
    engine::Object& entering = other.object();
    if (entering.get<Enemy>()) {
        world().remove(entering);
        trigger("Viegle_2");
        state = 2;
    }
    if (entering.get<Absi>()) {
        world().remove(entering);
        trigger("Viegle_3");
        state = 3;
        if (GamePlay* session = world().find<GamePlay>())
            session->AddToScore(hitPoints);
        if (LevelMusic* music = world().find<LevelMusic>()) {
            music->PlayLevelMusic(hitMusic);
            music->seek(hitMusicSeconds);
        }
    }
}

void Level6_3_viegle::onFrame() {
    if (state == 3) {
        // The two directions are uneven: 3 s to the right cover 7.5 units and 3 s to the left
        // cover 6, so the viegle drifts right by 1.5 units per full bounce if nothing blocks it.
        setVelocity(bounceRight ? 2.5f : -2, -10);
        startRoutine(bounce());
        // The timer object goes with the hit, so its time left is judged on the first such frame.
        if (Level6_3_back* back = world().find<Level6_3_back>()) {
            // While the display reads 21 the value is already 20, which earns nothing; 21 is the
            // lowest value that does.
            if (back->GetTimer() > earlyHitSeconds)
                if (GamePlay* session = world().find<GamePlay>())
                    session->AddToScore(earlyHitPoints);
            // Removing the object stops its timer from killing the player, and later frames no
            // longer find it, so the extra points are given once.
            world().remove(back->object());
        }
        HelpLina();
    } else if (state == 2) {
        setVelocity(bounceRight ? 1 : -1, 1);
        startRoutine(bounce());
    }
}

engine::Routine Level6_3_viegle::bounce() {
    // Called on every frame, but only one wait runs at a time, so the direction flips every 3 s
    // rather than every frame.
    if (!level_script::BeginGuarded(wait))
        co_return;
    co_await engine::wait(bounceSeconds);
    wait = false;
    bounceRight = !bounceRight;
}

void Level6_3_viegle::HelpLina() {
    if (linaHelped)
        return;
    auto* shape = object().getInChildren<engine::PolygonCollider>();
    if (!shape || !shape->touchesLayers(world().layers().mask({"Player"})))
        return;
    // Set before the lookups below, so the help is given once even if the animator or the exit is
    // absent.
    linaHelped = true;
    if (player && lastPlayerAnimator)
        if (auto* animator = player->object().get<engine::Animator>())
            animator->setAnimationSet(lastPlayerAnimator);
    if (LevelExit* exit = world().find<LevelExit>())
        exit->CanExit = true;
}

void Level6_3_viegle::setVelocity(float x, float y) {
    if (auto* body = object().get<engine::Rigidbody>())
        body->setVelocity({x, y});
}

void Level6_3_viegle::trigger(const char* name) {
    if (auto* animator = object().get<engine::Animator>())
        animator->setTrigger(name);
}

ENGINE_REGISTER(Level6_3_viegle) {
    t.field("lastPlayerAnimator", &Level6_3_viegle::lastPlayerAnimator);
    t.field("state", &Level6_3_viegle::state);
}
