// The whole-game runs of stage 7_2, the volcano against its 60-second clock: one input script stomps the
// walker caught in the electric zone, so the fence shorts out, and reaches the flag with more than 30
// seconds left for the whole time bonus; Next records the stage. Another waits at the start until the
// clock kills the boy, and the stage comes back without its intro.

#include "support/StageRun.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

class Stage7_2PlayTest : public testing_support::StageRunTest {
protected:
    // A small window keeps the runs cheap; the scripts click at its scale.
    nlohmann::json play(const std::string& input, double seconds) {
        return StageRunTest::play("Level 7_2", input, seconds, "--ads off --size 640x360");
    }
    // A stored list holding value for stage 7_2 (index 26), the stages before it at 0.
    static std::string storedFor7_2(int value) {
        std::string list;
        for (int i = 0; i < 26; ++i)
            list += "0,";
        return list + std::to_string(value);
    }
};

TEST_F(Stage7_2PlayTest, TheFenceOpensAndTheFlagIsReachedInTimeForTheWholeBonus) {
    nlohmann::json r = play("level7_2.input", 38.5);
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Level 7_2");
    EXPECT_GT(r["player"]["position"][0].get<double>(), 187) << "through the fence to the flag";
    EXPECT_EQ(r["session"]["lives"], 5);
    EXPECT_EQ(r["session"]["score"], 2000 + 200) << "coins and the stomp, then the whole time bonus";

    r = play("level7_2.input", 40.5);
    ASSERT_TRUE(r.is_object());
    EXPECT_NE(r["scene"], "Level 7_2") << "Next has left the stage";
    EXPECT_EQ(stored("Score_Number"), storedFor7_2(2200));
    EXPECT_EQ(stored("Star_Number"), storedFor7_2(3));
}

TEST_F(Stage7_2PlayTest, TheClockRunsOutAndTheStageComesBackWithoutItsIntro) {
    // The clock starts at the intro's release (12 s) and kills the boy some 61 s later; the stage
    // reloads after the 3-second death, its clock running at once.
    nlohmann::json r = play("level7_2_timeout.input", 78.5);
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Level 7_2");
    EXPECT_EQ(r["session"]["lives"], 4);
    EXPECT_TRUE(r["player"]["alive"]);
    EXPECT_GT(r["player"]["position"][0].get<double>(), 6) << "free to run: no intro on 4 lives";
}

} // namespace
