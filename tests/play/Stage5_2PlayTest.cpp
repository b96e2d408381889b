// The whole-game run of Level 5_2: the input script dives the boy off the beach into the passage
// under the headland, swims it through the reef along its coins, climbs out on the far beach and
// reaches the flag; Next records the stage and opens Level 5_3.

#include "support/StageRun.hpp"

using Stage5_2PlayTest = testing_support::StageRunTest;

TEST_F(Stage5_2PlayTest, TheDiveUnderTheHeadlandReachesTheFlagAndNextRecordsIt) {
    nlohmann::json r = playTo("Level 5_2", "level5_2.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 5_3");
    EXPECT_EQ(storedEntry("Star_Number", 16), "3");
    EXPECT_EQ(storedEntry("Score_Number", 16), "3000") << "the passage's and the far beach's coins";
}
