#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

namespace engine {
class Text;
class UiImage;
} // namespace engine

// A simple session kept across scene loads: lives and score in two texts, a life every 5000 points,
// the scene reloaded on a lost life and the first scene of the build after the last one. Knows
// nothing of stages, stored progress or adverts.
class GameSession : public engine::Script {
public:
    // Lives left.
    int playerLives = 3;
    // Points.
    int score = 0;
    engine::Ref<engine::Text> livesText;
    engine::Ref<engine::Text> scoreText;
    engine::Ref<engine::UiImage> Star1;
    engine::Ref<engine::UiImage> Star2;
    engine::Ref<engine::UiImage> Star3;
    // Points per extra life.
    static constexpr int scorePlusLive = 5000;
    // Score at which the next life is given.
    int nextScorePlusLive = 5000;

    // More than one life: one fewer and the scene again; else back to the first scene of the build.
    void ProcessPlayerDeath();
    // Adds points and shows them; at most one extra life per call.
    void AddToScore(int amount);
    // Star k white when numberOfStar reaches k, else grey.
    void DrawStars(int numberOfStar);

protected:
    void onCreated() override;
    void onFirstFrame() override;

private:
    void TakeLife();
    void ResetGameSession();
};
