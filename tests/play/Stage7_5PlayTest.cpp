// The whole-game runs of stage 7_5, the two legs against the lava: one input script reaches Namiq with
// more than 20 seconds of the first leg left (both steps of its bonus), waits out his scene, and
// reaches Adnan with more than 10 seconds of the second leg left (its first step); Next records three
// stars. Another lets the first leg's clock run out: the boy is killed and the stage comes back
// without its intro.

#include "support/StageRun.hpp"

#include <gtest/gtest.h>

namespace {

class Stage7_5PlayTest : public testing_support::StageRunTest {};

TEST_F(Stage7_5PlayTest, BothLegsAreRunInTimeAndNextRecordsTheStageWithItsBonuses) {
    // At Namiq's place: his scene holds the boy and Adnan's leg has not begun.
    nlohmann::json r = playTo("Level 7_5", "level7_5.input", "namiq");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 7_5");
    const int atNamiq = r["session"]["score"];
    EXPECT_GE(atNamiq, 1000) << "coins, a stomp and the first leg's 500";

    r = playTo("Level 7_5", "level7_5.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 7_6");
    // Stage 7_5 is stage 30 of the game (index 29).
    EXPECT_EQ(storedEntry("Star_Number", 29), "3");
    const int score = std::stoi(storedEntry("Score_Number", 29));
    EXPECT_GE(score, atNamiq + 500) << "the tube's coins and stomps, and the second leg's 500";
    EXPECT_EQ(score % 100, 0);
}

TEST_F(Stage7_5PlayTest, TheFirstLegRunsOutAndTheStageComesBackWithoutItsIntro) {
    // The first leg starts at the intro's release (22 s) and kills the boy some 46 s later; the stage
    // reloads after the 3-second death.
    nlohmann::json r = playTo("Level 7_5", "level7_5_timeout.input");
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Level 7_5");
    EXPECT_EQ(r["session"]["lives"], 4);
    EXPECT_TRUE(r["player"]["alive"]);
    EXPECT_GT(r["player"]["position"][0].get<double>(), 6) << "free to run: no intro on 4 lives";
}

} // namespace
