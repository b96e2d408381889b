// The whole-game run of stage 2_4, where the boy plays as Absi: the input script plays the stage to
// the chase, Namiq comes running and is caught (the boy stays in view beside him and the stage-end
// canvas shows without the flag), and Next records the result and opens world 3's first stage.

#include "support/StageRun.hpp"

#include <sstream>

namespace {

class Stage2_4PlayTest : public testing_support::StageRunTest {
protected:
    // The stored count of open stages of a world (0-based), as text.
    std::string unlocked(std::size_t world) const {
        std::stringstream counts(stored("Sublevel_Unlocked"));
        std::string count;
        for (std::size_t i = 0; i <= world; ++i)
            if (!std::getline(counts, count, ','))
                return "";
        return count;
    }
};

TEST_F(Stage2_4PlayTest, CatchingNamiqEndsTheStageAndNextRecordsTheResultAndOpensWorld3) {
    nlohmann::json r = playTo("Level 2_4", "level2_4.input", "flag");
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Level 2_4");
    ASSERT_TRUE(r.contains("player")) << "the catch shows the boy";
    EXPECT_TRUE(r["player"]["alive"]);
    EXPECT_EQ(r["session"]["lives"], 5);
    // Sixteen coins; the brute by the oasis is stomped too (150) when its patrol brings it under the
    // jump, which a tuned speed may change.
    const int score = r["session"]["score"].get<int>();
    EXPECT_TRUE(score == 1600 || score == 1750) << score;
    EXPECT_EQ(r["session"]["stars"], 3);

    // Next, then world 3's card for 3 s, then world 3's first stage with it unlocked.
    r = playTo("Level 2_4", "level2_4.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 3_1");
    EXPECT_EQ(stored("Star_Number"), "0,0,0,0,0,0,3");
    EXPECT_EQ(stored("Score_Number"), "0,0,0,0,0,0," + std::to_string(score));
    EXPECT_EQ(unlocked(2), "1") << "world 3's first stage is open: " << stored("Sublevel_Unlocked");
}

} // namespace
