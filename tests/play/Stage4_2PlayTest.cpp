// The whole-game run of stage 4_2: from a fresh start (5 lives) the snow walkers break through the
// thin ice during the intro; the input script crosses the ice field into the lake, where Rami comes up
// under the boy (opening the far bank's flag) and carries him across, climbs the ladder out (Rami and
// Lina go) and reaches the flag; Next on the stage-end canvas records the result and loads stage 4_3.

#include "support/StageRun.hpp"

namespace {

class Stage4_2PlayTest : public testing_support::StageRunTest {};

TEST_F(Stage4_2PlayTest, RamiOpensTheFlagAcrossTheLakeAndNextRecordsTheResultAndLoadsStage4_3) {
    nlohmann::json r = playTo("Level 4_2", "level4_2.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 4_3");
    EXPECT_EQ(r["session"]["stage"], "4_3");
    EXPECT_EQ(stored("Star_Number"), "0,0,0,0,0,0,0,0,0,0,0,0,3");
    EXPECT_EQ(stored("Score_Number"), "0,0,0,0,0,0,0,0,0,0,0,0,1700");
}

} // namespace
