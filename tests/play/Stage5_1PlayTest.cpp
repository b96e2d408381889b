// The whole-game run of Level 5_1 with five lives: the intro holds the boy in his boat for 14 s,
// then the input script runs him along the shore over the tide pools, the crabs, the rock steps and
// the urchin pit, out along the pier to the flag; Next records the stage and opens Level 5_2.

#include "support/StageRun.hpp"

using Stage5_1PlayTest = testing_support::StageRunTest;

TEST_F(Stage5_1PlayTest, TheRunFromTheBoatReachesThePierFlagAndNextRecordsIt) {
    nlohmann::json r = playTo("Level 5_1", "level5_1.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 5_2");
    // Stage 5_1 is the sixteenth stage (index 15).
    EXPECT_EQ(storedEntry("Star_Number", 15), "3");
    EXPECT_EQ(storedEntry("Score_Number", 15), "3300") << "coins and three stomps, 100 each";
}
