/*
 * Funnels touches, solid bumps and direct calls into Do(), with the done flag as the gate. Do()
 * raises the flag, scores, and either starts the cool-down that lowers it again or, after the last
 * collection, leaves it up for good.
 */
#include "Scripts/CoinPickup.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Settings.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Registry.hpp"

ENGINE_REGISTER(CoinPickup) {
    t.field("coinPickUpSFX", &CoinPickup::coinPickUpSFX);
    t.field("scoreValue", &CoinPickup::scoreValue);
    t.field("count", &CoinPickup::count);
    t.field("dontDestroy", &CoinPickup::dontDestroy);
    t.field("DoExit", &CoinPickup::DoExit);
    t.operation("Do", &CoinPickup::Do);
}

void CoinPickup::PlayPickUpSound(engine::World& world, const std::shared_ptr<const engine::AudioClip>& clip) {
    auto* audio = world.service<engine::Audio>();
    if (!clip || !audio)
        return;
    engine::Vec3 at;
    // Without a camera the sound plays at the default position.
    if (auto* camera = world.find<engine::Camera>())
        at = camera->transform().position();
    auto* prefs = world.service<engine::PreferenceStore>();
    audio->playClipAtPoint(clip, at, prefs ? Settings::GetVolume(*prefs) : Settings::DEFAULT_VOLUME);
}

void CoinPickup::onTriggerEnter(engine::Collider&) {
    // A solid block also hears triggers that enter it (the player's feet box): only a coin with a
    // trigger area of its own is collected by them.
    if (hasTriggerArea())
        Do();
}

bool CoinPickup::hasTriggerArea() const {
    // One trigger among several colliders is enough.
    for (auto* c : object().getAll<engine::Collider>())
        if (c->isTrigger())
            return true;
    return false;
}

void CoinPickup::onCollisionEnter(const engine::Collision&) {
    // Tested before dontDestroy is set, so a bump during the cool-down changes nothing.
    if (done)
        return;
    // A block bumped as a solid stays in the scene.
    dontDestroy = true;
    Do();
}

void CoinPickup::Do() {
    if (done || !object().live())
        return;
    done = true;
    PlayPickUpSound(world(), coinPickUpSFX);
    if (auto* session = world().find<GamePlay>())
        session->AddToScore(scoreValue);
    currentCount += 1;
    // With count 3, the first two collections cool down and the third ends it. A count of 0
    // behaves like 1.
    if (currentCount < count)
        startRoutine(Again());
    else if (!dontDestroy)
        world().remove(object());
    // The fields are still read after world().remove(), so this relies on the object outliving
    // that call.
    if (DoExit && currentCount >= count)
        if (auto* exit = world().find<LevelExit>())
            exit->DoExit(false);
}

engine::Routine CoinPickup::Again() {
    const engine::Ref<engine::Animator> animator = object().get<engine::Animator>();
    if (animator) {
        animator->setEnabled(false);
        if (auto* sprite = object().get<engine::SpriteRenderer>())
            sprite->color = {1, 0, 0, 1};
    }
    co_await engine::wait(coolDownSeconds);
    // Tested again because the component may have gone during the wait.
    if (animator)
        animator->setEnabled(true);
    done = false;
}
