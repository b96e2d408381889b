// The whole-game run of stage 2_3: from a fresh start (5 lives) the intro holds the boy at the foot of
// the cliff's ladder, then he stands on the plateau at (27, 45); the input script plays the stage to
// the flag, and Next on the stage-end canvas records the result and loads stage 2_4.

#include "support/StageRun.hpp"

namespace {

class Stage2_3PlayTest : public testing_support::StageRunTest {};

TEST_F(Stage2_3PlayTest, TheIntroHoldsTheBoyAtTheCliffThenPlacesHimOnThePlateau) {
    nlohmann::json r = play("Level 2_3", "level2_3.input", 4.5);
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["session"]["lives"], 5);
    EXPECT_NEAR(r["player"]["position"][0].get<double>(), 24.5, 0.01) << "held where the scene placed him";
    EXPECT_NEAR(r["player"]["position"][1].get<double>(), 21, 0.01);

    r = play("Level 2_3", "level2_3.input", 4.9);
    ASSERT_TRUE(r.is_object());
    EXPECT_NEAR(r["player"]["position"][0].get<double>(), 27, 0.01) << "released at the top after 4.8 s";
    EXPECT_NEAR(r["player"]["position"][1].get<double>(), 45, 0.1);
    EXPECT_TRUE(r["player"]["alive"]);
}

TEST_F(Stage2_3PlayTest, TheInputScriptReachesTheFlagAndNextRecordsTheResultAndLoadsStage2_4) {
    nlohmann::json r = playTo("Level 2_3", "level2_3.input", "flag");
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Level 2_3");
    EXPECT_EQ(r["session"]["lives"], 5) << "no life lost on the way";
    EXPECT_EQ(r["session"]["score"], 1950);
    EXPECT_EQ(r["session"]["stars"], 3);
    EXPECT_GT(r["player"]["position"][0].get<double>(), 225) << "at the flag";

    r = playTo("Level 2_3", "level2_3.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 2_4");
    EXPECT_EQ(r["session"]["stage"], "2_4");
    EXPECT_EQ(stored("Star_Number"), "0,0,0,0,0,3");
    EXPECT_EQ(stored("Score_Number"), "0,0,0,0,0,1950");
}

} // namespace
