// The whole-game run of stage 4_1: from a fresh start (5 lives) the boy wakes on his sled in the snow
// village; the input script plays the stage up the mountain shoulder, down the slope ahead of the
// snowball and to the flag, and Next on the stage-end canvas records the result and loads stage 4_2.

#include "support/StageRun.hpp"

namespace {

class Stage4_1PlayTest : public testing_support::StageRunTest {};

TEST_F(Stage4_1PlayTest, TheInputScriptReachesTheFlagAndNextRecordsTheResultAndLoadsStage4_2) {
    nlohmann::json r = playTo("Level 4_1", "level4_1.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 4_2");
    EXPECT_EQ(stored("Star_Number"), "0,0,0,0,0,0,0,0,0,0,0,3");
    EXPECT_EQ(stored("Score_Number"), "0,0,0,0,0,0,0,0,0,0,0,1800");
}

} // namespace
