#pragma once

#include "engine/core/Script.hpp"

#include <functional>
#include <string>

namespace engine {
class World;
}
class GamePlay;

// Scene navigation behind the buttons of the menus, the stage-end canvas and the end scene. Its one
// particular job is the way from a completed stage to the next: an interstitial, then the result
// recorded and the next stage unlocked, a 3-second card when the next stage opens a new world, and
// the next scene. loadingLevel keeps a second press from starting a second transition.
//
// Without an ad controller every advert step continues at once, as with adverts off (logged), so the
// player is never left on a frozen stage: StartInterstitialThen and StartRewardThen give that rule
// to every caller (the player's death flow too).
class Menu : public engine::Script {
public:
    // A transition out of the stage has started and its scene has not loaded yet.
    bool loadingLevel = false;

    // Seconds the new-world card is shown.
    static constexpr double nextLevelCardSeconds = 3;

    // ---- Operations bound to buttons ------------------------------------------------------------
    // Quits the application.
    void QuitGame();
    // Leaves for the main menu, the level select, the end scene ("Success"), settings, high scores.
    void LoadMainMenu();
    void StartLevels();
    void LoadEnd();
    void Settings();
    void HighScores();
    // Restarts the stage with a new session (5 lives, 0 points).
    void ReloadLevel();
    void reloadLevel();
    // Starts the transition to the next stage (interstitial first).
    void LoadNextLevel();
    // Leaves the stage for the level select, once.
    void EndLevel();
    void endLevel();

    // ---- The advert rule every flow shares ------------------------------------------------------
    // Shows an interstitial through the world's ad controller and runs then when it is over (its
    // earlier run-time listeners are removed). Without a controller, then runs at once.
    static void StartInterstitialThen(engine::World& world, std::function<void()> then);
    // Shows a rewarded advert: onContinue when earned (or with adverts off), onCancel otherwise.
    // Without a controller, onContinue runs at once, as with adverts off.
    static void StartRewardThen(engine::World& world, std::function<void()> onContinue,
                                std::function<void()> onCancel);

private:
    void quitGame();
    // The continuation of LoadNextLevel once the interstitial is over.
    void loadNextLevel();
    // The new-world card for 3 seconds, then the next stage.
    engine::Routine ShowNextLevel(std::string nextLevel, engine::Ref<GamePlay> gamePlay, int nextMainLevel);
    // Removes the level session of the scene, with its children.
    void ResetSession();
};
