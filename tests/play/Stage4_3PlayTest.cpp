// The whole-game run of stage 4_3: from a fresh start (5 lives) the input script takes every coin of
// the mountain pass, the lookout's too, so the plane comes out of its hangar behind the last one and
// flies low over the boy on his way to the flag; Next on the stage-end canvas records the result and
// loads stage 4_4.

#include "support/StageRun.hpp"

namespace {

class Stage4_3PlayTest : public testing_support::StageRunTest {};

TEST_F(Stage4_3PlayTest, EveryCoinThenUnderThePlaneToTheFlagAndNextRecordsTheResultAndLoadsStage4_4) {
    nlohmann::json r = playTo("Level 4_3", "level4_3.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 4_4");
    EXPECT_EQ(stored("Star_Number"), "0,0,0,0,0,0,0,0,0,0,0,0,0,3");
    EXPECT_EQ(stored("Score_Number"), "0,0,0,0,0,0,0,0,0,0,0,0,0,2000") << "all twenty coins";
}

} // namespace
