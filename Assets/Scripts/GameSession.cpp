/*
 * Keeps lives and score on an object that survives scene loads, and copies them to the display
 * when they change. A death either costs a life and reloads the current scene, or ends the session
 * and loads scene 0.
 */
#include "Scripts/GameSession.hpp"

#include "Scripts/ScoreText.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Graphic.hpp"

#include <string>

void GameSession::onCreated() {
    // Checked first, so that a duplicate is not also marked to survive scene loads.
    if (world().removeIfDuplicate(*this))
        return;
    world().surviveSceneLoads(object());
}

void GameSession::onFirstFrame() {
    if (livesText)
        livesText->text = std::to_string(playerLives);
    if (scoreText)
        scoreText->text = formatScore(score);
}

void GameSession::ProcessPlayerDeath() {
    // With 2 lives a death leaves 1; with 1 the session ends without counting down to 0.
    if (playerLives > 1)
        TakeLife();
    else
        ResetGameSession();
}

void GameSession::AddToScore(int amount) {
    score += amount;
    if (scoreText)
        scoreText->text = formatScore(score);
    // Reaching the threshold exactly is enough, and one call grants at most one life.
    if (score >= nextScorePlusLive) {
        playerLives += 1;
        nextScorePlusLive += scorePlusLive;
        if (livesText)
            livesText->text = std::to_string(playerLives);
    }
}

// Stars light from the first up: 2 gives white, white, grey, and 0 or less leaves all grey.
void GameSession::DrawStars(int numberOfStar) {
    constexpr engine::Color white{1, 1, 1, 1};
    constexpr engine::Color grey{0.5f, 0.5f, 0.5f, 1};
    if (Star1)
        Star1->color = numberOfStar > 0 ? white : grey;
    if (Star2)
        Star2->color = numberOfStar > 1 ? white : grey;
    if (Star3)
        Star3->color = numberOfStar >= 3 ? white : grey;
}

void GameSession::TakeLife() {
    playerLives -= 1;
    if (livesText)
        livesText->text = std::to_string(playerLives);
    world().loadScene(world().sceneIndex());
}

void GameSession::ResetGameSession() {
    world().loadScene(0);
    // Loading a scene does not remove a surviving session, so it must go explicitly or its counts
    // would carry over.
    world().remove(object());
}

ENGINE_REGISTER(GameSession) {
    t.field("playerLives", &GameSession::playerLives);
    t.field("score", &GameSession::score);
    t.field("livesText", &GameSession::livesText);
    t.field("scoreText", &GameSession::scoreText);
    t.field("Star1", &GameSession::Star1);
    t.field("Star2", &GameSession::Star2);
    t.field("Star3", &GameSession::Star3);
    t.operation("ProcessPlayerDeath", &GameSession::ProcessPlayerDeath);
    t.operation("AddToScore", &GameSession::AddToScore);
    t.operation("DrawStars", &GameSession::DrawStars);
}
