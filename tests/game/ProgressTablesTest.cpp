/*
 * Checks how LevelManager loads its tables of stars, scores and unlocked stages from a preference
 * store, merges them and writes them back, mostly with gaps, damaged texts or values of another
 * type. The tables are static, so the fixture resets them and opens a fresh store for each test. A
 * test stores a value, calls the load or merge and compares the tables; the saving tests then read
 * the stored text back.
 */
#include "LevelManager/Scripts/LevelManager.hpp"
#include "engine/prefs/PreferenceStore.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using engine::PreferenceStore;

namespace {

class ProgressTables : public ::testing::Test {
protected:
    void SetUp() override {
        LevelManager::ResetProgressTables();
        // The process id and test name in the path keep tests that run at the same time from
        // sharing a database.
        file = std::filesystem::temp_directory_path() /
               ("ew-progress-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sqlite");
        std::filesystem::remove(file);
        prefs = std::make_unique<PreferenceStore>(file);
    }
    void TearDown() override {
        // The store has to close before its files are removed. SQLite can leave -wal and -shm
        // files beside the database.
        prefs.reset();
        for (auto suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(file.string() + suffix);
    }
    std::filesystem::path file;
    std::unique_ptr<PreferenceStore> prefs;
};

} // namespace

TEST_F(ProgressTables, FreshInstall) {
    EXPECT_EQ(LevelManager::getTotalStars(*prefs), 0);
    EXPECT_EQ(LevelManager::getTotalScore(*prefs), 0);
    EXPECT_EQ(LevelManager::levelScores, std::vector<int>{0});
    LevelManager::MergeUnlockedLevels(*prefs);
    EXPECT_EQ(LevelManager::subLevelsUnlocked, (std::array<int, 8>{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ProgressTables, StoredTextsLoad) {
    struct Case {
        std::string stars, scores;
        std::vector<int> wantStars, wantScores;
        int totalScore;
    };
    // Without stored scores a stage gets 500 points per star, so 1,3 becomes 500 and 1500, in
    // total 2000. Empty pieces are dropped from the stars, but the gap in 100,,250 keeps its place
    // and reads 500, which matches the one star at that index.
    const std::vector<Case> cases{
        {"1,3", "", {1, 3}, {500, 1500}, 2000},
        {",2,,1,", "100,,250", {2, 1}, {100, 500, 250}, 850},
        {"2", "1200,x,7", {2}, {1200, 0, 7}, 1207},
        // Pieces that are not numbers count as 0 and never stop the load.
        {"3,abc,2", "", {3, 0, 2}, {1500, 0, 1000}, 2500},
    };
    for (const Case& c : cases) {
        LevelManager::ResetProgressTables();
        prefs->setString("Star_Number", c.stars);
        if (c.scores.empty())
            prefs->remove("Score_Number");
        else
            prefs->setString("Score_Number", c.scores);
        // Stars load first because points for missing scores are worked out from them.
        LevelManager::InitStars(*prefs);
        LevelManager::InitScores(*prefs);
        EXPECT_EQ(LevelManager::starNumbers, c.wantStars) << c.stars;
        EXPECT_EQ(LevelManager::levelScores, c.wantScores) << c.scores;
        EXPECT_EQ(LevelManager::getTotalScore(*prefs), c.totalScore) << c.stars;
    }
}

TEST_F(ProgressTables, UnlockedCountsOnlyEverRise) {
    struct Case {
        std::array<int, 8> before;
        std::string stored;
        std::array<int, 8> after;
    };
    // Each slot keeps the larger of its old and its stored count. In the last row the empty piece
    // is dropped and oops counts as 0, so 4,0,3 meets 2,1,0 and gives 4,1,3. In the second row the
    // two nines beyond the eight slots are ignored.
    const std::vector<Case> cases{
        {{3, 0, 0, 0, 0, 0, 0, 0}, "2,1", {3, 1, 0, 0, 0, 0, 0, 0}},
        {{1, 0, 0, 0, 0, 0, 0, 0}, "9,9,9,9,9,9,9,9,9,9", {9, 9, 9, 9, 9, 9, 9, 9}},
        {{2, 0, 0, 0, 0, 0, 0, 0}, "", {2, 0, 0, 0, 0, 0, 0, 0}},
        {{2, 1, 0, 0, 0, 0, 0, 0}, "4,oops,,3", {4, 1, 3, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        LevelManager::subLevelsUnlocked = c.before;
        prefs->setString("Sublevel_Unlocked", c.stored);
        LevelManager::MergeUnlockedLevels(*prefs);
        EXPECT_EQ(LevelManager::subLevelsUnlocked, c.after) << c.stored;
    }
}

TEST_F(ProgressTables, SavingOverDamagedTextKeepsACopy) {
    prefs->setString("Sublevel_Unlocked", "3,zz,1");
    LevelManager::MergeUnlockedLevels(*prefs);
    // Saving writes the merged counts, in which zz has become 0, so the original text survives
    // only in the copy.
    LevelManager::SaveLevels(*prefs);
    EXPECT_EQ(prefs->getString("Sublevel_Unlocked"), "3,0,1,0,0,0,0,0");
    EXPECT_EQ(prefs->getString("Sublevel_Unlocked.damaged"), "3,zz,1");
    // A second damage keeps the first copy and takes the next name.
    prefs->setString("Sublevel_Unlocked", "q");
    LevelManager::SaveLevels(*prefs);
    EXPECT_EQ(prefs->getString("Sublevel_Unlocked.damaged"), "3,zz,1");
    EXPECT_EQ(prefs->getString("Sublevel_Unlocked.damaged.1"), "q");
}

TEST_F(ProgressTables, NumbersStoredAsNumbersAreRead) {
    prefs->setInt("Score_Number", 99999);
    prefs->setInt("Star_Number", 2);
    prefs->setFloat("Sublevel_Unlocked", 3.0f);
    LevelManager::InitStars(*prefs);
    LevelManager::InitScores(*prefs);
    LevelManager::MergeUnlockedLevels(*prefs);
    EXPECT_EQ(LevelManager::starNumbers, std::vector<int>{2});
    EXPECT_EQ(LevelManager::levelScores, std::vector<int>{99999});
    EXPECT_EQ(LevelManager::subLevelsUnlocked[0], 3);
    // Saving turns the stored integer into text. The digits stay the same, yet the old value still
    // gets a copy.
    LevelManager::SaveList(*prefs, LevelManager::SCORE_NUMBER, LevelManager::levelScores);
    EXPECT_EQ(prefs->getString("Score_Number"), "99999");
    EXPECT_EQ(prefs->getString("Score_Number.damaged"), "99999")
        << "the number is kept before its type changes";
}

TEST_F(ProgressTables, HugeStarCountsSaturateTheirPoints) {
    // 4294968 is the smallest star count whose points overflow: times 500 it is 2147484000, just
    // above the int limit of 2147483647.
    prefs->setString("Star_Number", "4294968,2147483647");
    LevelManager::InitStars(*prefs);
    LevelManager::InitScores(*prefs);
    EXPECT_EQ(LevelManager::levelScores, (std::vector<int>{INT32_MAX, INT32_MAX}));
}

TEST(StageIndex, FlattensWorldsAndStages) {
    // Index minus stage gives the start of a world: 0, 3 and 7 for worlds 0, 1 and 2, then 25 and
    // 31 for 6 and 7. Worlds differ in length, so no single multiplier fits.
    const std::vector<std::tuple<int, int, int>> cases{{0, 0, 0},  {0, 2, 2},  {1, 0, 3}, {2, 3, 10},
                                                       {4, 5, 20}, {6, 5, 30}, {7, 0, 31}};
    for (auto [level, sub, index] : cases)
        EXPECT_EQ(LevelManager::StageIndex(level, sub), index) << level << "_" << sub;
}
