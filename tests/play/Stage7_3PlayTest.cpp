// The whole-game runs of stage 7_3, the ash crater against its 75-second clock. One input script runs
// into three beacons while they glow, so Namiq's stones knock them down, and with the coins on the
// way holds more than 500 points at time up: the stage ends and Next records it. Another lets the
// clock run out with no points: the boy is killed at time up and the stage comes back without its
// intro.

#include "support/StageRun.hpp"

#include <gtest/gtest.h>

namespace {

class Stage7_3PlayTest : public testing_support::StageRunTest {};

TEST_F(Stage7_3PlayTest, FiveHundredPointsAtTimeUpEndTheStageAndNextRecordsIt) {
    // By the flag long before time up, and the stage still runs: it ends on the clock, not the flag.
    nlohmann::json r = playTo("Level 7_3", "level7_3.input", "east");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 7_3");
    EXPECT_EQ(r["player"]["alive"], true);
    EXPECT_LT(r["gameTime"].get<double>(), 40);
    EXPECT_GE(r["session"]["score"].get<int>(), 500);

    r = playTo("Level 7_3", "level7_3.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 7_4");
    // Stage 7_3 is stage 28 of the game (index 27).
    EXPECT_EQ(storedEntry("Star_Number", 27), "2");
    const int score = std::stoi(storedEntry("Score_Number", 27));
    EXPECT_GE(score, 1000);
    EXPECT_EQ(score % 100, 0);
}

TEST_F(Stage7_3PlayTest, TimeUpBelowFiveHundredKillsTheBoyAndTheStageComesBackWithoutItsIntro) {
    // The clock starts at the intro's release (8 s) and runs out some 76 s later; the stage reloads
    // after the 3-second death.
    nlohmann::json r = playTo("Level 7_3", "level7_3_timeout.input");
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Level 7_3");
    EXPECT_EQ(r["session"]["lives"], 4);
    EXPECT_EQ(r["session"]["score"], 0);
    EXPECT_TRUE(r["player"]["alive"]);
    EXPECT_GT(r["player"]["position"][0].get<double>(), 6) << "free to run: no intro on 4 lives";
}

} // namespace
