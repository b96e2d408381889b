// The whole-game run of Level 5_3 with five lives: the intro holds the boy on the pier for 7 s, then
// the input script jumps him across the moored boats, past the crabs, under the sea wall and up onto
// the last pier to the flag; Next records the stage and leads on.

#include "support/StageRun.hpp"

using Stage5_3PlayTest = testing_support::StageRunTest;

TEST_F(Stage5_3PlayTest, TheBoatsAndTheDiveUnderTheSeaWallReachTheFlagAndNextRecordsIt) {
    nlohmann::json r = playTo("Level 5_3", "level5_3.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 5_4");
    EXPECT_EQ(storedEntry("Star_Number", 17), "3");
    EXPECT_EQ(storedEntry("Score_Number", 17), "2600");
}
