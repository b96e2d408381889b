// The whole-game runs of stage 6_2, the flooded city: one input script swims the three flooded streets
// and climbs out at their ladders to the flag well inside the 60 seconds of swimming, and Next records
// the stage; another treads water until the allowance is used up, the boy drowns and the stage comes
// back without its intro.

#include "support/StageRun.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

class Stage6_2PlayTest : public testing_support::StageRunTest {
protected:
    // A small window keeps the runs cheap; the scripts click at its scale.
    nlohmann::json play(const std::string& input, double seconds) {
        return StageRunTest::play("Level 6_2", input, seconds, "--ads off --size 640x360");
    }
    // The value a stored list holds for stage 6_2 (index 22), or -1 when an earlier stage holds one.
    static int storedFor6_2(const std::string& list) {
        std::string zeros;
        for (int i = 0; i < 22; ++i)
            zeros += "0,";
        return list.starts_with(zeros) ? std::stoi(list.substr(zeros.size())) : -1;
    }
};

TEST_F(Stage6_2PlayTest, TheBoySwimsToTheFlagInTimeAndNextRecordsTheStage) {
    nlohmann::json r = play("level6_2.input", 58);
    ASSERT_TRUE(r.is_object());
    EXPECT_NE(r["scene"], "Level 6_2") << "Next has left the stage";
    // Most coins and both walkers; a coin more or less when the boy's speed is tuned.
    EXPECT_GE(storedFor6_2(stored("Score_Number")), 1400);
    EXPECT_GE(storedFor6_2(stored("Star_Number")), 2);
    EXPECT_EQ(stored("Sublevel_Unlocked"), "1,0,0,0,0,3,0,0") << "stage 6_3 opened";
}

TEST_F(Stage6_2PlayTest, TheAllowanceRunsOutAndTheStageComesBackWithoutItsIntro) {
    // In the water from 21 s on, drowned 60 s later, the stage reloaded after the 3-second death.
    nlohmann::json r = play("level6_2_drown.input", 86.5);
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Level 6_2");
    EXPECT_EQ(r["session"]["lives"], 4);
    EXPECT_TRUE(r["player"]["alive"]);
    EXPECT_GT(r["player"]["position"][0].get<double>(), 6) << "free to run: no intro on 4 lives";
    EXPECT_FALSE(r["player"]["isSwimming"]);
}

} // namespace
