/*
 * Runs the stage's intro, the push given to Viegle and the clean-up at the end. The first frame
 * hooks the clean-up to the level exit's event and starts the intro if the session calls for one.
 * The trigger works independently of the intro and acts on each entry of the player.
 */
#include "Scripts/Levels/Level7_4.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/LevelExit.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Registry.hpp"

void Level7_4::onFirstFrame() {
    player = world().find<Player>();
    // The exit may outlive this script: the listener checks that the script is still there.
    if (LevelExit* exit = world().find<LevelExit>())
        exit->HasExit.subscribe([self = engine::Ref<Level7_4>(this)] {
            if (self)
                self->OnExit();
        });
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
}

engine::Routine Level7_4::PlayIntro() {
    // Hidden before the wait and shown after the release, so the two objects are away for the
    // whole time the player is held.
    showIntroObjects(false);
    level_script::FreezeForIntro(player.get(), introTrigger);
    co_await level_script::WaitForIntro(player, introSeconds);
    level_script::ReleaseAfterIntro(player.get());
    showIntroObjects(true);
}

void Level7_4::showIntroObjects(bool show) {
    for (engine::Ref<engine::Object>* o : {&First, &Second})
        if (*o)
            (*o)->setActive(show);
}

void Level7_4::onTriggerEnter(engine::Collider& other) {
    engine::Rigidbody* entering = other.attachedRigidbody();
    // The player may sit on the collider's own object or on the object of the rigid body it is
    // attached to; either counts.
    const bool isPlayer = other.object().get<Player>() || (entering && entering->object().get<Player>());
    if (!isPlayer || !Viegle)
        return;
    // The velocity is replaced, not added to, so repeated entries give (-2.5, 1) again and do not
    // build up speed.
    if (auto* body = Viegle->get<engine::Rigidbody>())
        body->setVelocity(push);
}

void Level7_4::OnExit() {
    if (Last)
        Last->setActive(false);
    if (Viegle)
        Viegle->setActive(false);
    for (Enemy* enemy : world().findAll<Enemy>())
        world().remove(enemy->object());
}

ENGINE_REGISTER(Level7_4) {
    t.field("Viegle", &Level7_4::Viegle);
    t.field("First", &Level7_4::First);
    t.field("Second", &Level7_4::Second);
    t.field("Last", &Level7_4::Last);
}
