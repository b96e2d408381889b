#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace engine {
class PreferenceStore;
class Text;
class UiImage;
struct Sprite;
} // namespace engine

// The level session: one per stage scene. It knows the stage from the scene's name ("Level W_S"),
// holds the lives, score and stars of the attempt, draws them every frame, takes a life and reloads
// the stage on a death, ends the game on the last life, and records the stage's result and unlocks
// the next stage when scene navigation asks. The object carries the stage's four canvases as
// children and survives reloads of its own stage; a duplicate brought in by a reload removes itself.
//
// level and subLevel are 0-based; scene names and the screen are 1-based.
class GamePlay : public engine::Script {
public:
    // ---- Fields, in declaration order ------------------------------------------------------------
    // One picture per level (index level - 1), shown on the new-world card.
    std::vector<std::shared_ptr<const engine::Sprite>> LevelIcons;
    // Lives at the start of a stage.
    static constexpr int PLAYER_START_LIVES = 5;
    // True on the session that stays; false on a duplicate brought in by a reload.
    bool isBase = false;
    // Lives left; 5 once the kept session is created.
    int playerLives = 0;
    // Points of the current attempt.
    int score = 0;
    // In-play display: lives, score, stage ("2|3").
    engine::Ref<engine::Text> livesText;
    engine::Ref<engine::Text> scoreText;
    engine::Ref<engine::Text> levelText;
    // The three stars of the in-play display.
    engine::Ref<engine::UiImage> Star1;
    engine::Ref<engine::UiImage> Star2;
    engine::Ref<engine::UiImage> Star3;
    // Score and stars on the stage-end canvas.
    engine::Ref<engine::Text> endScoreText;
    engine::Ref<engine::UiImage> endStar1;
    engine::Ref<engine::UiImage> endStar2;
    engine::Ref<engine::UiImage> endStar3;
    // Current level and sublevel, 0-based; set from the scene name on the first frame. After
    // UnlockNextLevel() they name the next stage.
    int level = 0;
    int subLevel = 0;
    // Stars earned in this attempt, 0 to 3.
    int numberOfStar = 0;
    // Points per extra life.
    static constexpr int scorePlusLive = 3000;
    // Score at which the next extra life is given.
    int nextScorePlusLive = 3000;
    // Points per star.
    static constexpr int scorePlusStar = 500;

    // ---- Operations ------------------------------------------------------------------------------
    // Lives of the kept session: a duplicate answers with the base session's lives.
    int GetPlayerLives();
    // The stage being played, 1-based, parsed from the scene name again (so it still names the
    // stage just completed after UnlockNextLevel()).
    int ParentLevel();
    int SubLevel();
    // Takes a life and reloads the stage (2 lives or more), or ends the game ("Success").
    void ProcessPlayerDeath();
    // The score of this attempt.
    int CurrentScore();
    // Adds points; at most one extra life per call, every 3000 points; a star per 500, at most 3.
    void AddToScore(int amount);
    // Refreshes the in-play display and the stage-end figures.
    void Draw();
    // Unlocks and saves the stage after this one; returns the scene to load next ("Level W_S", or
    // "Success" after the last stage of the game). Moves level and subLevel to that stage.
    std::string UnlockNextLevel();
    // Whether completing this stage would unlock a stage not yet unlocked. Changes nothing.
    bool isUnlockNextLevel();
    // Whether this is the last sublevel of its level.
    bool isNewMainLevelNext();
    // Records numberOfStar and score for this stage; a stored best is never lowered.
    void SaveStars();
    // SaveStars() then UnlockNextLevel(), saved in one commit: a kill keeps the whole stage result
    // or none of it. Returns UnlockNextLevel()'s scene.
    std::string SaveResultAndUnlock();
    // The stage is completed: its result is recorded and the next stage unlocked, once, whichever
    // button of the stage-end canvas follows. Later calls record nothing and return the same scene.
    std::string RecordCompletedStage();
    // The stored best score of this stage.
    int GetLevelTopScore();
    // The flattened index (0 to 31) of this stage.
    int GetLevelIndex();

    // report["session"]: stage "W_S", level, subLevel, lives, score, stars.
    void onReport(nlohmann::json& report) override;

protected:
    void onCreated() override;
    void onFirstFrame() override;
    void onFrame() override;

private:
    // Parses the active scene's name into level and subLevel; false (and both left) when it is not
    // "Level W_S".
    bool SetLevel();
    // The last life is gone: "Success" loads and the session goes.
    void playerDeath();
    // One life fewer, score and stars 0, the stage loaded again.
    void TakeLife();
    void SaveInitLevelScores(int index);
    void SaveLevels();
    // The preference store, or null (then nothing is recorded, with a warning).
    engine::PreferenceStore* prefs();

    // The stage this session plays, taken on the first frame (for scenes not named "Level W_S").
    int stageLevel_ = 0;
    int stageSubLevel_ = 0;
    bool stageKnown_ = false;
    bool warnedNoStore_ = false;
    // The scene RecordCompletedStage() unlocked; empty until the stage is completed.
    std::string completedNext_;
};
