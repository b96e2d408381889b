#pragma once

#include "engine/core/Script.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class PreferenceStore;
}

// The level select screen, and the class-wide progress tables every scene shares: unlocked stages
// per world, and the best stars and score of every stage, saved in the preference store as
// comma-separated decimal text.
class LevelManager : public engine::Script {
public:
    // ---- Class-wide progress tables (one copy for the whole run) ----------------------------------
    static inline std::vector<int> starNumbers;
    static inline std::vector<int> levelScores;
    static inline std::array<int, 8> subLevelsUnlocked{1, 0, 0, 0, 0, 0, 0, 0};
    static constexpr std::array<int, 8> maxSubLevels{3, 4, 4, 4, 6, 4, 6, 1};
    static inline int clickedLevel = 0;

    static constexpr const char* STAR_NUMBER = "Star_Number";
    static constexpr const char* SCORE_NUMBER = "Score_Number";
    static constexpr const char* SUBLEVEL_UNLOCKED = "Sublevel_Unlocked";

    // Reloads starNumbers from the store; an empty stored text keeps what the list holds.
    static void InitStars(engine::PreferenceStore& prefs);
    // Reloads levelScores, then gives starred stages without a score 500 points per star.
    static void InitScores(engine::PreferenceStore& prefs);
    static int getTotalStars(engine::PreferenceStore& prefs);
    static int getTotalScore(engine::PreferenceStore& prefs);
    // Writes the eight unlocked counts.
    static void SaveLevels(engine::PreferenceStore& prefs);
    // Raises the unlocked counts in memory to the stored ones; never lowers them.
    static void MergeUnlockedLevels(engine::PreferenceStore& prefs);

    // The flattened index (0 to 31) of a stage from its 0-based world and stage numbers.
    static int StageIndex(int level, int subLevel);
    // Numbers joined with "," and no spaces.
    static std::string JoinNumbers(const std::vector<int>& numbers);
    // Writes a list under a progress key. A stored text with pieces that are not numbers is copied
    // aside under KEY + ".damaged" before it is first overwritten, so an edited store loses nothing.
    static void SaveList(engine::PreferenceStore& prefs, const char* key, const std::vector<int>& numbers);
    // Back to a fresh install's tables (tests start from here).
    static void ResetProgressTables();
};
