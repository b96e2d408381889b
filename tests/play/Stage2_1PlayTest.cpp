// The whole-game run of Level 2_1 with five lives: the intro holds the boy for ten seconds while Absi
// sulks beside him, then the input script runs him right with Absi in tow, over the cacti, pits and
// rocks, stomping three walkers, to the flag; Next records the stage and opens Level 2_2.

#include "support/StageRun.hpp"

using Stage2_1PlayTest = testing_support::StageRunTest;

TEST_F(Stage2_1PlayTest, TheIntroHoldsTheBoyThenTheRunReachesTheFlagAndNextRecordsIt) {
    // Right is held from the first frame, yet the intro keeps him where he stands.
    nlohmann::json r = play("Level 2_1", "level2_1.input", 9.8);
    ASSERT_TRUE(r.is_object());
    EXPECT_NEAR(r["player"]["position"][0].get<double>(), 3, 0.1) << "frozen by the intro";
    EXPECT_TRUE(r["player"]["alive"]);

    r = playTo("Level 2_1", "level2_1.input", "flag");
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Level 2_1");
    EXPECT_EQ(r["session"]["lives"], 5) << "no life lost";
    EXPECT_EQ(r["session"]["score"], 2500) << "22 coins and 3 stomps, 100 each";
    EXPECT_EQ(r["session"]["stars"], 3);
    EXPECT_GT(r["player"]["position"][0].get<double>(), 195) << "at the flag";

    r = playTo("Level 2_1", "level2_1.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 2_2");
    EXPECT_EQ(stored("Star_Number"), "0,0,0,3");
    EXPECT_EQ(stored("Score_Number"), "0,0,0,2500");
}

TEST_F(Stage2_1PlayTest, JumpAfterTheIntrosFirstSecondSkipsIt) {
    // The press within the first second changes nothing; the one after it releases him.
    nlohmann::json r = playTo("Level 2_1", "level2_1_skip.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_LT(r["gameTime"].get<double>(), 6) << "running long before the intro's ten seconds";
    EXPECT_TRUE(r["player"]["alive"]);
}
