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
    // The value a stored list holds for stage 7_2 (index 26), or -1 when an earlier stage holds one.
    static int storedFor7_2(const std::string& list) {
        std::string zeros;
        for (int i = 0; i < 26; ++i)
            zeros += "0,";
        return list.starts_with(zeros) ? std::stoi(list.substr(zeros.size())) : -1;
    }
};

TEST_F(Stage7_2PlayTest, TheFenceOpensAndTheFlagIsReachedInTimeForTheWholeBonus) {
    nlohmann::json r = play("level7_2.input", 42.3);
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Level 7_2");
    EXPECT_GT(r["player"]["position"][0].get<double>(), 187) << "through the fence to the flag";
    EXPECT_EQ(r["session"]["lives"], 5);
    // 2000 in coins and the stomp (a coin more when the boy's speed is tuned), and the whole bonus of
    // 200 for more than 30 seconds left.
    const int score = r["session"]["score"];
    EXPECT_GE(score, 2200);

    r = play("level7_2.input", 44);
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 7_3") << "Next leads to the next stage";
    EXPECT_EQ(storedFor7_2(stored("Score_Number")), score);
    EXPECT_EQ(storedFor7_2(stored("Star_Number")), 3);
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
