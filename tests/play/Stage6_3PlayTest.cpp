// The whole-game run of stage 6_3: after the 15-second intro an input script climbs the alarm box (its
// 60-second timer starts), looks into the helipad, where the held-back walker walks into the viegle,
// fetches Absi and brings him back over the box; Absi flies at the viegle, which falls, the boy runs
// into it and takes Lina, the exit opens and Next records the stage and loads stage 6_4.

#include "support/StageRun.hpp"

#include <gtest/gtest.h>

namespace {

class Stage6_3PlayTest : public testing_support::StageRunTest {};

TEST_F(Stage6_3PlayTest, AbsiBroughtBackInTimeDownsTheViegleAndNextRecordsTheStage) {
    nlohmann::json r = play("Level 6_3", "level6_3.input", 49);
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 6_4");
    EXPECT_EQ(r["session"]["lives"], 5) << "the timer never ran out";
    // Thirteen coins, 200 for Absi's following, 200 for the hit and 200 for the time left.
    EXPECT_EQ(stored("Star_Number"), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,3");
    EXPECT_EQ(stored("Score_Number"), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1900");
}

} // namespace
