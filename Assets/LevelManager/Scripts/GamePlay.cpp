/*
 * Runs one stage from its first frame to its recorded result, across reloads of the scene. A death
 * that leaves lives loads the same scene again while this object stays, so what belongs to one
 * attempt is reset by hand. Points enter through AddToScore(), which derives lives and stars, and
 * Draw() copies them to the screen each frame. At the end the result is saved before the unlock,
 * because UnlockNextLevel() moves level and subLevel, which index the saved lists. Stars, scores
 * and unlocked counts live in LevelManager's static tables, shared with the level select.
 */
#include "LevelManager/Scripts/GamePlay.hpp"

#include "LevelManager/Scripts/LevelManager.hpp"
#include "Scripts/ScoreText.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Graphic.hpp"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <string_view>

namespace {

// A whole piece of decimal digits (optionally signed); nothing else.
bool parseWhole(std::string_view text, int& out) {
    // from_chars() stops at the first character it cannot use, so end has to reach the end of the
    // text: "4b" fails. A number too large for int fails through ec.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// "Level 7_4" gives 6 and 3 (0-based); false for a name of any other form.
bool parseStage(std::string_view sceneName, int& level, int& subLevel) {
    const auto space = sceneName.find(' ');
    if (space == std::string_view::npos)
        return false;
    std::string_view second = sceneName.substr(space + 1);
    // Only the second word counts, so "Level 7_4 test" also gives 6 and 3.
    second = second.substr(0, second.find(' '));
    const auto underscore = second.find('_');
    if (underscore == std::string_view::npos)
        return false;
    // Parsed into locals so that level and subLevel stay untouched on failure; SetLevel() and
    // onReport() rely on that for their fallbacks.
    int l = 0, s = 0;
    if (!parseWhole(second.substr(0, underscore), l))
        return false;
    std::string_view rest = second.substr(underscore + 1);
    if (!parseWhole(rest.substr(0, rest.find('_')), s))
        return false;
    level = l - 1;
    subLevel = s - 1;
    return true;
}

constexpr engine::Color earnedStar{1, 1, 1, 1};
constexpr engine::Color missingStar{0, 0, 0, 0.3f};
constexpr int levelCount = static_cast<int>(LevelManager::maxSubLevels.size());

// A level outside the table has 0 sublevels, so callers need no range check before asking.
int maxSubLevelsOf(int level) {
    return level >= 0 && level < levelCount ? LevelManager::maxSubLevels[static_cast<std::size_t>(level)] : 0;
}

} // namespace

void GamePlay::onCreated() {
    // Has to come first: a duplicate that went on would mark itself as base and survive loads too.
    // It leaves with isBase false and 0 lives, which is why GetPlayerLives() asks the base
    // session.
    if (world().removeIfDuplicate(*this))
        return;
    playerLives = PLAYER_START_LIVES;
    isBase = true;
    world().surviveSceneLoads(object());
}

void GamePlay::onFirstFrame() {
    world().screen().keepAwake = true;
    // stageKnown_ is still false here, so in a scene whose name does not parse, level and subLevel
    // keep their scene data. The copies are taken now, before UnlockNextLevel() can move the
    // fields.
    SetLevel();
    stageLevel_ = level;
    stageSubLevel_ = subLevel;
    stageKnown_ = true;
    // A stage started without the level select (a test run, --scene) has not merged the stored
    // unlocked counts yet; without them isUnlockNextLevel() would offer skips of open stages.
    if (auto* store = prefs())
        LevelManager::MergeUnlockedLevels(*store);
    if (levelText)
        levelText->text = std::to_string(level + 1) + "|" + std::to_string(subLevel + 1);
}

void GamePlay::onFrame() {
    Draw();
}

bool GamePlay::SetLevel() {
    int l = 0, s = 0;
    if (parseStage(world().sceneName(), l, s)) {
        level = l;
        subLevel = s;
        return true;
    }
    // A scene not named "Level W_S" (a test stage) plays the stage its scene data set.
    if (stageKnown_) {
        level = stageLevel_;
        subLevel = stageSubLevel_;
    }
    return false;
}

int GamePlay::GetPlayerLives() {
    if (!isBase)
        for (GamePlay* other : world().findAll<GamePlay>())
            if (other->isBase)
                return other->playerLives;
    return playerLives;
}

int GamePlay::ParentLevel() {
    // This also writes level and subLevel back to the stage being played, undoing the move made by
    // UnlockNextLevel().
    SetLevel();
    return level + 1;
}

int GamePlay::SubLevel() {
    SetLevel();
    return subLevel + 1;
}

void GamePlay::ProcessPlayerDeath() {
    if (playerLives >= 2)
        TakeLife();
    else
        playerDeath();
}

void GamePlay::TakeLife() {
    // The object outlives the reload, so nothing else would reset these. nextScorePlusLive is left
    // to AddToScore(), which resets it at score 0.
    numberOfStar = 0;
    playerLives -= 1;
    score = 0;
    world().loadScene(world().sceneIndex());
}

void GamePlay::playerDeath() {
    world().loadScene("Success");
    // The session survives scene loads, so it has to be removed explicitly or it would live on in
    // the "Success" scene.
    world().remove(object());
}

int GamePlay::CurrentScore() {
    return score;
}

void GamePlay::AddToScore(int amount) {
    // Score 0 marks a new attempt, whose extra lives count from the first threshold again.
    if (score == 0)
        nextScorePlusLive = scorePlusLive;
    score += amount;
    // From 2900, adding 200 gives 3100: one life, and the threshold moves to 6000. Adding 7000 at
    // once from 0 also gives one life; the second comes with the next call.
    if (score >= nextScorePlusLive) {
        nextScorePlusLive += scorePlusLive;
        playerLives += 1;
    }
    // Integer division: 1200 points give 2 stars, and 1500 or more give 3.
    numberOfStar = std::min(score / scorePlusStar, 3);
}

void GamePlay::Draw() {
    if (livesText)
        livesText->text = std::to_string(playerLives);
    if (scoreText)
        scoreText->text = formatScore(score);
    const engine::Ref<engine::UiImage> stars[] = {Star1, Star2, Star3};
    for (int k = 1; k <= 3; ++k)
        if (auto* star = stars[k - 1].get())
            star->color = numberOfStar >= k ? earnedStar : missingStar;
    if (endScoreText)
        endScoreText->text = formatScore(score);
    const engine::Ref<engine::UiImage> endStars[] = {endStar1, endStar2, endStar3};
    // Each end star copies the colour of its in-play star, or works it out from numberOfStar when
    // the scene has no such star. k starts at 0 here, hence > where the loop above uses >=.
    for (int k = 0; k < 3; ++k)
        if (auto* end = endStars[k].get())
            end->color = stars[k] ? stars[k]->color : (numberOfStar > k ? earnedStar : missingStar);
}

int GamePlay::GetLevelIndex() {
    return LevelManager::StageIndex(level, subLevel);
}

engine::PreferenceStore* GamePlay::prefs() {
    auto* store = world().service<engine::PreferenceStore>();
    // Asked for on each save, so the flag keeps the warning to one per session.
    if (!store && !warnedNoStore_) {
        engine::log::warning("the level session has no preference store: stage results are not saved");
        warnedNoStore_ = true;
    }
    return store;
}

void GamePlay::SaveStars() {
    auto* store = prefs();
    if (!store)
        return;
    // A name such as "Level 1_0" gives subLevel -1 and so index -1, which must not reach the cast
    // below.
    const int x = GetLevelIndex();
    if (x < 0)
        return;
    const auto index = static_cast<std::size_t>(x);
    auto& stars = LevelManager::starNumbers;
    // Reloads the table from the store, so the comparison is with the stored best.
    LevelManager::InitStars(*store);
    if (index < stars.size()) {
        if (stars[index] < numberOfStar) {
            engine::log::info("saved");
            stars[index] = numberOfStar;
        }
    } else {
        // Fills skipped stages with 0: for index 5 and 3 entries the list grows to 5, and the push
        // puts the new value at index 5.
        stars.resize(index, 0);
        stars.push_back(numberOfStar);
    }
    LevelManager::SaveList(*store, LevelManager::STAR_NUMBER, stars);
    // Comes after the star update, because InitScores() derives missing scores from starNumbers.
    SaveInitLevelScores(x);
}

std::string GamePlay::SaveResultAndUnlock() {
    std::string next;
    auto record = [&] {
        SaveStars();
        next = UnlockNextLevel();
    };
    // Without a store the record still runs: the unlock then holds in memory and the next scene's
    // name is known.
    if (auto* store = prefs())
        store->transaction(record);
    else
        record();
    return next;
}

std::string GamePlay::RecordCompletedStage() {
    // An empty string can mean "not recorded yet" because UnlockNextLevel() returns a name on each
    // path. A second run would start from the moved fields and unlock one stage too many.
    if (completedNext_.empty())
        completedNext_ = SaveResultAndUnlock();
    return completedNext_;
}

void GamePlay::SaveInitLevelScores(int index) {
    auto* store = prefs();
    if (!store)
        return;
    auto& scores = LevelManager::levelScores;
    LevelManager::InitScores(*store);
    const auto at = static_cast<std::size_t>(index);
    if (scores.size() <= at)
        scores.resize(at + 1, 0);
    if (scores[at] < score)
        scores[at] = score;
    LevelManager::SaveList(*store, LevelManager::SCORE_NUMBER, scores);
}

int GamePlay::GetLevelTopScore() {
    auto* store = prefs();
    if (!store)
        return 0;
    // Stars are loaded first because the score table is completed from them. The total is not
    // used; getTotalScore() is called for loading levelScores.
    LevelManager::InitStars(*store);
    LevelManager::getTotalScore(*store);
    // Uses the current fields, so after UnlockNextLevel() this is the next stage's score.
    const int x = GetLevelIndex();
    const auto& scores = LevelManager::levelScores;
    return x >= 0 && static_cast<std::size_t>(x) < scores.size() ? scores[static_cast<std::size_t>(x)] : 0;
}

void GamePlay::SaveLevels() {
    auto* store = prefs();
    if (!store)
        return;
    // Raise memory to what is stored first, so a save never writes less progress than the store has.
    LevelManager::MergeUnlockedLevels(*store);
    LevelManager::SaveLevels(*store);
}

std::string GamePlay::UnlockNextLevel() {
    auto& unlocked = LevelManager::subLevelsUnlocked;
    const int m = maxSubLevelsOf(level);
    // In a level of 4 sublevels, finishing subLevel 1 of level 0 moves to 2, raises the count to
    // at least 3 and returns "Level 1_3". The count is only raised, so replaying an early stage
    // locks nothing.
    if (subLevel < m - 1) {
        subLevel += 1;
        auto& u = unlocked[static_cast<std::size_t>(level)];
        if (u < subLevel + 1)
            u = subLevel + 1;
        SaveLevels();
        const std::string next = "Level " + std::to_string(level + 1) + "_" + std::to_string(subLevel + 1);
        engine::log::info(next);
        return next;
    }
    // After the last level nothing moves and nothing is saved.
    if (level + 1 >= levelCount)
        return "Success";
    level += 1;
    subLevel = 0;
    auto& u = unlocked[static_cast<std::size_t>(level)];
    if (u <= 0)
        u = 1;
    SaveLevels();
    return "Level " + std::to_string(level + 1) + "_1";
}

bool GamePlay::isUnlockNextLevel() {
    const auto& unlocked = LevelManager::subLevelsUnlocked;
    if (level < 0 || level >= levelCount)
        return false;
    // The next stage's 1-based number is subLevel + 2: at subLevel 1 it is the third stage, locked
    // while the count is below 3.
    if (subLevel < maxSubLevelsOf(level) - 1)
        return unlocked[static_cast<std::size_t>(level)] < subLevel + 2;
    return level + 1 < levelCount && unlocked[static_cast<std::size_t>(level + 1)] == 0;
}

bool GamePlay::isNewMainLevelNext() {
    return maxSubLevelsOf(level) == subLevel + 1;
}

void GamePlay::onReport(nlohmann::json& report) {
    if (!isBase)
        return;
    // Works on copies, so that a report does not move level and subLevel.
    int l = stageKnown_ ? stageLevel_ : level, s = stageKnown_ ? stageSubLevel_ : subLevel;
    parseStage(world().sceneName(), l, s);
    report["session"] = {{"stage", std::to_string(l + 1) + "_" + std::to_string(s + 1)},
                         {"level", l},
                         {"subLevel", s},
                         {"lives", playerLives},
                         {"score", score},
                         {"stars", numberOfStar}};
}

// level and subLevel are registered so that scene data can name the stage where the scene's name
// does not.
ENGINE_REGISTER(GamePlay) {
    t.field("LevelIcons", &GamePlay::LevelIcons);
    t.field("score", &GamePlay::score);
    t.reading("playerLives", &GamePlay::playerLives);
    t.reading("numberOfStar", &GamePlay::numberOfStar);
    t.field("livesText", &GamePlay::livesText);
    t.field("scoreText", &GamePlay::scoreText);
    t.field("levelText", &GamePlay::levelText);
    t.field("Star1", &GamePlay::Star1);
    t.field("Star2", &GamePlay::Star2);
    t.field("Star3", &GamePlay::Star3);
    t.field("endScoreText", &GamePlay::endScoreText);
    t.field("endStar1", &GamePlay::endStar1);
    t.field("endStar2", &GamePlay::endStar2);
    t.field("endStar3", &GamePlay::endStar3);
    t.field("level", &GamePlay::level);
    t.field("subLevel", &GamePlay::subLevel);
    t.operation("AddToScore", &GamePlay::AddToScore);
    t.operation("ProcessPlayerDeath", &GamePlay::ProcessPlayerDeath);
    t.operation("SaveStars", &GamePlay::SaveStars);
}
