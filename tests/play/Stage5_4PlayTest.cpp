// The whole-game run of Level 5_4 with five lives: after the 8.5 s intro the boy fights his way into
// the crabs' camp, stomping both crabs and the brute three times; only then does the last wave come
// down the beach and the flag by his boat open. He runs back the way he came, through the camp's gate
// (where the escape animations start), past the last wave to the boat; Next records the stage.

#include "support/StageRun.hpp"

using Stage5_4PlayTest = testing_support::StageRunTest;

TEST_F(Stage5_4PlayTest, TheCampBeatenTheBoyEscapesToHisBoatAndNextRecordsTheStage) {
    nlohmann::json r = playTo("Level 5_4", "level5_4.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 5_5");
    // Stage 5_4 is the nineteenth stage (index 18).
    EXPECT_EQ(storedEntry("Star_Number", 18), "3");
    EXPECT_EQ(storedEntry("Score_Number", 18), "2050")
        << "13 coins, two crabs, three stomps of the brute and the last wave's two crabs";
}
