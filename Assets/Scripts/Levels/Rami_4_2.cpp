/*
 * Plays a one-way sequence held in two flags. The trigger handler sets done and folowPlayer
 * together, and the frame handler carries the body along until the swimming stops, then clears
 * folowPlayer; done stays set, so later contacts do not start it again.
 */
#include "Scripts/Levels/Rami_4_2.hpp"

#include "Scripts/LevelExit.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Levels/Lina_4_2.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/Registry.hpp"

void Rami_4_2::onFirstFrame() {
    myBody = object().get<engine::Rigidbody>();
}

void Rami_4_2::onTriggerEnter(engine::Collider& other) {
    (void)other;
    // The entering collider is not examined; what counts is whether Rami's own body touches the
    // layer at that moment.
    if (done || !myBody || !myBody->touchesLayers(world().layers().mask({"VichelsDestroy"})))
        return;
    done = true;
    folowPlayer = true;
    level_script::ReverseJumpMarkers(world());
    if (auto* exit = world().find<LevelExit>())
        exit->CanExit = true;
}

void Rami_4_2::onFrame() {
    if (!folowPlayer || !myBody)
        return;
    Player* player = world().find<Player>();
    // A missing player counts as not swimming, so the ride ends then too.
    if (player && player->isSwimming) {
        myBody->setBodyType(engine::BodyType::kinematic);
        myBody->setRotation(0);
        const engine::Vec3 at = player->transform().position();
        // A player at (3, 2) puts Rami at (3, -2).
        myBody->setPosition({at.x + underPlayer.x, at.y + underPlayer.y});
        return;
    }
    folowPlayer = false;
    myBody->setBodyType(engine::BodyType::static_);
    if (auto* picture = object().getInChildren<engine::SpriteRenderer>())
        picture->setEnabled(false);
    if (auto* lina = world().find<Lina_4_2>())
        lina->object().setActive(false);
}

ENGINE_REGISTER(Rami_4_2) {}
