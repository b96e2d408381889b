// The whole-game run of stage 6_4 on five lives: the evening scene holds the boy on his roof for 65 s,
// its 1500 points make three stars, the stage ends by itself, and Next records it, opens world 7 and,
// behind the world card, leads to the level select while stage 7_1 is not built.

#include "support/StageRun.hpp"

#include <gtest/gtest.h>

namespace {

class Stage6_4PlayTest : public testing_support::StageRunTest {};

TEST_F(Stage6_4PlayTest, TheEveningSceneEndsTheStageWithThreeStarsAndNextRecordsIt) {
    nlohmann::json r = play("Level 6_4", "level6_4.input", 71);
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 7_1") << "after world 7's card";
    EXPECT_EQ(stored("Star_Number"), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,3");
    EXPECT_EQ(stored("Score_Number"), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1500");
    EXPECT_EQ(stored("Sublevel_Unlocked"), "1,0,0,0,0,0,1,0") << "world 7 opened";
}

} // namespace
