// The whole-game run of stage 6_1: after the 15-second intro an input script runs the old market into
// the square, where the end scene holds the boy while the enemy's van lets out the last wave behind
// him; the held-back last coin is then in play ahead, and the run takes it on the way to the flag;
// Next records the stage and, while stage 6_2 is not built, leads to the level select.

#include "support/StageRun.hpp"

#include <gtest/gtest.h>

namespace {

class Stage6_1PlayTest : public testing_support::StageRunTest {};

TEST_F(Stage6_1PlayTest, TheEndSceneReleasesTheLastCoinAndNextRecordsTheStage) {
    nlohmann::json r = play("Level 6_1", "level6_1.input", 38);
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 6_2");
    // Sixteen coins on the way, the last one among them.
    EXPECT_EQ(stored("Star_Number"), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,3");
    EXPECT_EQ(stored("Score_Number"), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1600");
}

} // namespace
