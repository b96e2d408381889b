// The whole-game runs of stage 5_6. The intro holds the boy for its 18 s; one run takes every coin of the
// cove, which brings the plane in, and sits out its 30 volleys deep in the smugglers' grotto, whose roof is
// high enough that the bombs coming through the rock burst above his head: the boy, put back at the start,
// ends the stage with the bonus for no hit taken, and Next records three stars and opens world 6. In the
// other the boy climbs back onto the cliff top, where the plane skims the rock and fires level at him, until
// its third hit kills him: the stage comes back with one life less, without its intro, and nothing is
// recorded.

#include "support/StageRun.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

class Stage5_6PlayTest : public testing_support::StageRunTest {
protected:
    // Stage 5_6 is stage 21 of the game (index 20).
    static constexpr std::size_t index = 20;
};

TEST_F(Stage5_6PlayTest, TheIntroHoldsTheBoyAndTheLastCoinBringsThePlaneWithTheDangerMusic) {
    nlohmann::json intro = playTo("Level 5_6", "level5_6.input", "intro");
    ASSERT_TRUE(intro.is_object());
    EXPECT_NEAR(intro["player"]["position"][0].get<double>(), 3, 0.01) << "pressing right since 1 s";
    EXPECT_EQ(intro["music"]["clip"], "music_level5_6");

    nlohmann::json released = playTo("Level 5_6", "level5_6.input", "released");
    ASSERT_TRUE(released.is_object());
    EXPECT_EQ(released["session"]["score"], 1800) << "seventeen coins and the crab";
    EXPECT_EQ(released["music"]["clip"], "music_level1_3") << "the danger music";
}

TEST_F(Stage5_6PlayTest, TheBoySitsOutTheVolleysInTheGrottoAndNextRecordsThreeStars) {
    nlohmann::json r = playTo("Level 5_6", "level5_6.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 6_1");
    EXPECT_EQ(storedEntry("Star_Number", index), "3");
    // Seventeen coins, the crab and the bonus of 500 for no hit.
    EXPECT_EQ(storedEntry("Score_Number", index), "2300");
}

TEST_F(Stage5_6PlayTest, CaughtOnTheCliffTopTheBoyDiesAtTheThirdHitAndTheStageComesBackWithoutItsIntro) {
    nlohmann::json r = playTo("Level 5_6", "level5_6_bombed.input");
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Level 5_6");
    EXPECT_EQ(r["session"]["lives"], 4);
    EXPECT_EQ(r["session"]["score"], 0) << "the coins are back in the cove";
    EXPECT_TRUE(r["player"]["alive"]);
    EXPECT_EQ(r["player"]["currentDieCount"], 0);
    EXPECT_GT(r["player"]["position"][0].get<double>(), 6) << "free to run: no intro on 4 lives";
    EXPECT_EQ(storedEntry("Star_Number", index), "") << "a death records nothing";
}

} // namespace
