// The whole-game run of stage 7_4: an input script plays the rim road with the keyboard after the
// 10-second intro, takes the coins of every arc for three stars and pushes the viegle off its landing
// place on the way; at the flag the exit clears the guards, and Next records the stage and leads to
// stage 7_5.

#include "support/StageRun.hpp"

#include <gtest/gtest.h>

namespace {

class Stage7_4PlayTest : public testing_support::StageRunTest {};

TEST_F(Stage7_4PlayTest, TheInputScriptReachesTheFlagWithThreeStarsAndNextRecordsTheStage) {
    nlohmann::json r = play("Level 7_4", "level7_4.input", 33);
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 7_5");
    EXPECT_EQ(stored("Star_Number"), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,3");
    EXPECT_EQ(stored("Score_Number"), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1800");
}

} // namespace
