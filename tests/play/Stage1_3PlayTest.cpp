// The whole-game run of stage 1_3: an input script plays the stage with the keyboard; its first star
// comes from the coins by the start sign and its third in the pond, long before the swinging log's slow
// time runs out, so the log turns red at once and the "too slow" notice at the exit is gone; the boy
// waits at the gate until the red log swings up, runs under it to the flag, and Next records the stage
// and loads stage 2_1 behind the new world's card.

#include "support/StageRun.hpp"

#include <gtest/gtest.h>

namespace {

class Stage1_3PlayTest : public testing_support::StageRunTest {
protected:
    nlohmann::json play(const std::string& checkpoint = "") {
        return playTo("Level 1_3", "level1_3.input", checkpoint);
    }
};

TEST_F(Stage1_3PlayTest, TheStarsComeInTimeAndTheLogBarsTheGateUntilItSwingsUp) {
    // Three stars from the first coins and the pond, well inside the log's slow swing of 300 steps (at least
    // 24 s).
    nlohmann::json r = play("three-stars");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["session"]["stars"], 3);
    EXPECT_LT(r["gameTime"].get<double>(), 24);

    // Waiting at the gate while the red log sweeps low through it.
    r = play("gate");
    ASSERT_TRUE(r.is_object());
    EXPECT_TRUE(r["player"]["alive"]);
    EXPECT_NEAR(r["player"]["position"][0].get<double>(), 216.3, 0.3) << "short of the log's reach";
    EXPECT_EQ(r["session"]["lives"], 6) << "no life lost, one earned at 3000 points";
}

TEST_F(Stage1_3PlayTest, TheInputScriptReachesTheFlagAndNextRecordsTheStage) {
    nlohmann::json r = play("flag");
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Level 1_3");
    EXPECT_TRUE(r["player"]["alive"]) << "past the log";
    EXPECT_GT(r["player"]["position"][0].get<double>(), 236) << "at the flag";
    EXPECT_EQ(r["session"]["score"], 3100);
    EXPECT_EQ(r["session"]["stars"], 3);
    EXPECT_EQ(r["session"]["lives"], 6);

    // Next records the stage and opens world 2, whose card then shows for 3 s.
    r = play("world-card");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 1_3") << "the next world's card is up";
    EXPECT_EQ(stored("Sublevel_Unlocked"), "1,1,0,0,0,0,0,0");

    r = play();
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 2_1");
    EXPECT_EQ(stored("Star_Number"), "0,0,3");
    EXPECT_EQ(stored("Score_Number"), "0,0,3100");
    EXPECT_EQ(stored("Sublevel_Unlocked"), "1,1,0,0,0,0,0,0") << "world 2 opened";
}

} // namespace
