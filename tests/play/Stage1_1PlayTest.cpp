// Whole-game runs of the first meadow, "Level 1_1": played to the flag by an input script (steps, a
// ditch, four walkers, a pond, three ladders, spike pits), its result recorded by the stage-end
// canvas's Next; and the same moves reached from the main menu through the level select, with the
// interstitial advert between the stage and stage 1_2.

#include "support/StageRun.hpp"

#include <string>

namespace {

// The first entry of a stored comma-separated list ("3,0,2" gives "3").
std::string firstEntry(const std::string& list) {
    return list.substr(0, list.find(','));
}

class Stage1_1PlayTest : public testing_support::StageRunTest {};

} // namespace

TEST_F(Stage1_1PlayTest, TheInputScriptReachesTheFlagAndNextRecordsTheResultAndLoadsStage1_2) {
    nlohmann::json r = playTo("Level 1_1", "level1_1.input", "flag");
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Level 1_1");
    EXPECT_TRUE(r["player"]["alive"]);
    EXPECT_GT(r["player"]["position"][0].get<double>(), 210) << "at the flag";
    EXPECT_EQ(r["session"]["lives"], 6) << "no life lost, one earned at 3000 points";
    EXPECT_EQ(r["session"]["stars"], 3);
    const int score = r["session"]["score"].get<int>();
    EXPECT_GE(score, 3000);
    EXPECT_EQ(firstEntry(stored("Star_Number")), "3") << "recorded as the stage ends, before any button";

    r = playTo("Level 1_1", "level1_1.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 1_2");
    EXPECT_EQ(r["session"]["stage"], "1_2");
    EXPECT_EQ(firstEntry(stored("Star_Number")), "3");
    EXPECT_EQ(firstEntry(stored("Score_Number")), std::to_string(score));
}

TEST_F(Stage1_1PlayTest, FromTheMainMenuThroughTheLevelSelectAndTheAdvertToStage1_2) {
    // The advert is up from Next until Escape closes it 2.5 s later.
    const nlohmann::json r = playTo("Main Menu", "menu_to_1_2.input", "", simulatedAds());
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 1_2");
    EXPECT_EQ(r["session"]["stage"], "1_2");
    EXPECT_GE(r["ads"]["interstitialsShown"].get<int>(), 1);
    EXPECT_EQ(firstEntry(stored("Star_Number")), "3");
    EXPECT_EQ(firstEntry(stored("Sublevel_Unlocked")), "2") << "stage 2 of world 1 is open";
}
