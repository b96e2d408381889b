/*
 * Runs the bomb stage. onFirstFrame finds the companion and stops the bomb's animation and the
 * finish picture; onFrame then watches for climbing with the companion in tow and for the enemies
 * running out, while leaving the trigger area puts the bomb down. The bombPut and finish flags
 * make the last two happen once.
 */
#include "Scripts/Levels/Level5_5.hpp"

#include "LevelManager/Scripts/GamePlay.hpp"
#include "Scripts/Absi.hpp"
#include "Scripts/Enemy.hpp"
#include "Scripts/Levels/LevelScript.hpp"
#include "Scripts/Player.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Registry.hpp"

void Level5_5::onFirstFrame() {
    player = world().find<Player>();
    bomb = world().find<Absi>();
    if (bomb) {
        bombAnimator = bomb->object().getInChildren<engine::Animator>(true);
        if (bombAnimator)
            bombAnimator->setEnabled(false);
    }
    finishPic = object().getInChildren<engine::SpriteRenderer>(true);
    if (finishPic)
        finishPic->setEnabled(false);
    if (level_script::PlaysIntro(world().find<GamePlay>())) {
        // Switched off only when the intro plays; PlayIntro switches him back on after releasing
        // the player. His animator has already been looked up above.
        if (bomb)
            bomb->object().setActive(false);
        startRoutine(PlayIntro());
    }
}

engine::Routine Level5_5::PlayIntro() {
    level_script::FreezeForIntro(player.get(), introTrigger);
    co_await level_script::WaitForIntro(player, introSeconds);
    level_script::ReleaseAfterIntro(player.get());
    if (bomb)
        bomb->object().setActive(true);
}

// The death check acts once per death, so asking again every frame while it holds is harmless.
void Level5_5::onFrame() {
    if (player && bomb && player->isClimbing && bomb->isFolowPlayer())
        player->DoDie();
    // The test is that find returns no Enemy, not that one was killed, so a stage with none shows
    // the picture at the first check.
    if (!finish && !world().find<Enemy>()) {
        finish = true;
        if (finishPic)
            finishPic->setEnabled(true);
    }
}

void Level5_5::onTriggerExit(engine::Collider& other) {
    (void)other;
    if (bombPut)
        return;
    bombPut = true;
    if (bomb)
        bomb->StopFolow();
    if (bombAnimator)
        bombAnimator->setEnabled(true);
    if (GamePlay* session = world().find<GamePlay>())
        session->AddToScore(bombPoints);
}

ENGINE_REGISTER(Level5_5) {}
