// The whole-game run of Test Stage D: an input script plays the stage with the keyboard, past every
// kind of enemy, through the pool, the rising water, the weightless shaft and over the lava, to the
// flag; the stars its coins and stomps gave are recorded when the stage-end canvas's Next is pressed.

#include "support/StageRun.hpp"

using StageDPlayTest = testing_support::StageRunTest;

TEST_F(StageDPlayTest, TheInputScriptReachesTheFlagWithThreeStarsAndTheyAreRecorded) {
    nlohmann::json r = play("Test Stage D", "stage_d_complete.input", 26.5);
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Test Stage D");
    EXPECT_EQ(r["session"]["lives"], 6) << "no life lost, one earned at 3000 points";
    EXPECT_EQ(r["session"]["score"], 3650);
    EXPECT_EQ(r["session"]["stars"], 3);
    EXPECT_TRUE(r["player"]["alive"]);
    EXPECT_GT(r["player"]["position"][0].get<double>(), 172) << "at the flag";

    r = play("Test Stage D", "stage_d_complete.input", 28);
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 1_2");
    EXPECT_EQ(stored("Star_Number"), "3");
    EXPECT_EQ(stored("Score_Number"), "3650");
}
