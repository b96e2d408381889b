// The whole-game run of stage 7_6, the climb to the top of the volcano world: an input script runs
// the three roads, jumps the lava pits, glowing blocks and walkers' trenches, climbs both ladders and
// reaches the flag on the summit with three stars; Next records the stage, opens the last world and,
// behind its card, leads to stage 8_1.

#include "support/StageRun.hpp"

#include <gtest/gtest.h>

namespace {

class Stage7_6PlayTest : public testing_support::StageRunTest {};

TEST_F(Stage7_6PlayTest, TheInputScriptClimbsToTheSummitFlagAndNextRecordsTheStage) {
    nlohmann::json r = play("Level 7_6", "level7_6.input", 30);
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 8_1");
    EXPECT_EQ(stored("Star_Number"), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,3");
    EXPECT_EQ(stored("Score_Number"), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2000");
    EXPECT_EQ(stored("Sublevel_Unlocked"), "1,0,0,0,0,0,0,1") << "the last world opened";
}

} // namespace
