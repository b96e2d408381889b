// The whole-game run of Level 2_2: the input script runs the boy right with Absi, sends Namiq off on
// his bicycle and catches up with him at each of his stops to send him on, stomps three walkers and
// reaches the flag just after Namiq has reached the camp; Next records the stage and opens Level 2_3.

#include "support/StageRun.hpp"

using Stage2_2PlayTest = testing_support::StageRunTest;

TEST_F(Stage2_2PlayTest, NamiqsArrivalAtTheCampAddsFiveHundredAndNextRecordsTheStage) {
    // Namiq waits at the camp ahead of the boy, so the score already holds his 500 points.
    nlohmann::json r = playTo("Level 2_2", "level2_2.input", "namiq-at-camp");
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Level 2_2");
    EXPECT_LT(r["player"]["position"][0].get<double>(), 195) << "the boy is not at the camp yet";
    EXPECT_EQ(r["session"]["score"], 2200 + 300 + 500) << "22 coins, 3 stomps and Namiq's arrival";
    EXPECT_EQ(r["session"]["lives"], 6) << "one life earned at 3000 points";

    r = playTo("Level 2_2", "level2_2.input", "flag");
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Level 2_2");
    EXPECT_EQ(r["session"]["score"], 3000) << "nothing more after the camp";
    EXPECT_EQ(r["session"]["stars"], 3);
    EXPECT_GT(r["player"]["position"][0].get<double>(), 205) << "at the flag";

    r = playTo("Level 2_2", "level2_2.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 2_3");
    EXPECT_EQ(stored("Star_Number"), "0,0,0,0,3");
    EXPECT_EQ(stored("Score_Number"), "0,0,0,0,3000");
}
