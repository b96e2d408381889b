// The whole-game run of Level 5_5 with five lives: after the intro Absi follows the boy with the
// bomb; the input script leaves it at the marked place under the cliff (500 points), climbs the rope
// safely, crosses the crabs' camp and reaches the flag; Next records the stage and leads on.

#include "support/StageRun.hpp"

using Stage5_5PlayTest = testing_support::StageRunTest;

TEST_F(Stage5_5PlayTest, TheBombPutDownLetsTheBoyClimbToTheCampAndNextRecordsTheStage) {
    nlohmann::json r = playTo("Level 5_5", "level5_5.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 5_6");
    EXPECT_EQ(storedEntry("Star_Number", 19), "3");
    EXPECT_EQ(storedEntry("Score_Number", 19), "3750")
        << "coins, two crabs, a stomp of the brute and the bomb's 500";
}
