/*
 * Limits how long the player may swim. Each frame onFrame shows or clears the countdown, then
 * either kills the player, when _swimTimer is used up, or calls Timer, which starts a tick unless
 * one is running. swimming() decides both the display and the start of a tick, so no new tick
 * starts while he climbs.
 */
#include "Scripts/Levels/Level6_2.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Absi.hpp"
#include "Scripts/Levels/Countdown.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Graphic.hpp"

void Level6_2::onFirstFrame() {
    player = world().find<Player>();
    absi = world().find<Absi>();
    showCompanion(false);
    _swimTimer = SwimTimer;
    if (level_script::PlaysIntro(world().find<GamePlay>()))
        startRoutine(PlayIntro());
}

engine::Routine Level6_2::PlayIntro() {
    return level_script::PlayIntro(player, introTrigger, introSeconds);
}

bool Level6_2::swimming() const {
    return player && player->isSwimming && !player->isClimbing;
}

void Level6_2::onFrame() {
    if (swimming()) {
        showCompanion(false);
        countdown::Show(txtSwimTimer.get(), _swimTimer);
    } else {
        // Out of the water but not climbing, the companion's picture keeps its last state: hidden
        // after a swim, shown after a ladder.
        if (player && player->isClimbing)
            showCompanion(true);
        if (txtSwimTimer)
            txtSwimTimer->text.clear();
    }
    // At zero he is killed every frame; the death sequence handles the first call only.
    if (_swimTimer <= 0) {
        if (player)
            player->DoDie();
    } else {
        Timer();
    }
}

void Level6_2::Timer() {
    // The counting flag lets one tick run at a time; without it onFrame would start another on
    // every frame in the water.
    if (counting || !swimming())
        return;
    startRoutine(countdown::Tick(counting, _swimTimer, txtSwimTimer, countdown::swim6_2, {}));
}

void Level6_2::showCompanion(bool shown) {
    if (!absi || absi->transform().children().empty())
        return;
    absi->transform().children().front()->setActive(shown);
}

void Level6_2::onTriggerExit(engine::Collider& other) {
    (void)other;
    if (done)
        return;
    done = true;
    if (auto* sprite = object().get<engine::SpriteRenderer>())
        sprite->setSprite(lastPic);
}

ENGINE_REGISTER(Level6_2) {
    t.field("lastPic", &Level6_2::lastPic);
    t.field("SwimTimer", &Level6_2::SwimTimer);
    t.field("txtSwimTimer", &Level6_2::txtSwimTimer);
}
