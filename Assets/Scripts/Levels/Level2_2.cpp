/*
 * Adds the arrival points to the session when an object that itself carries Namiq first enters the
 * zone.
 */
#include "Scripts/Levels/Level2_2.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Levels/Namiq.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/scene/Registry.hpp"

void Level2_2::onTriggerEnter(engine::Collider& other) {
    if (done || !other.object().get<Namiq>())
        return;
    // Set even when no session is found, so later entries are ignored.
    done = true;
    if (GamePlay* session = world().find<GamePlay>())
        session->AddToScore(arrivalPoints);
}

ENGINE_REGISTER(Level2_2) {}
