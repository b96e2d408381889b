// The whole-game run of stage 7_1: an input script waits out the intro, takes the secret coins above
// the start, and fights from cover behind each pillar, where the guards' shots pass over the boy's
// head and his sparks fly over the pillar, crossing the lava between fights. The last guard's death
// ends the stage with the bonus for no hit taken; Next records three stars and, with stage 7_2 not
// built yet, leads to the level select.

#include "support/StageRun.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<int> numbers(const std::string& list) {
    std::vector<int> out;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        out.push_back(std::stoi(item));
    return out;
}

class Stage7_1PlayTest : public testing_support::StageRunTest {};

TEST_F(Stage7_1PlayTest, TheBoyFightsFromCoverUnhurtAndNextRecordsThreeStars) {
    nlohmann::json r = play("Level 7_1", "level7_1.input", 54);
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 7_2");
    // Stage 7_1 is stage 26 of the game (index 25).
    const std::vector<int> stars = numbers(stored("Star_Number"));
    const std::vector<int> scores = numbers(stored("Score_Number"));
    ASSERT_EQ(stars.size(), 26u);
    EXPECT_EQ(stars[25], 3);
    // Five guards (500), the no-hit bonus (300) and most coins.
    EXPECT_GE(scores[25], 1800);
    EXPECT_EQ(scores[25] % 100, 0);
}

} // namespace
