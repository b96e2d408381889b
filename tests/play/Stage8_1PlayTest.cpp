// The whole-game runs of stage 8_1, the endless course among the islands, played by the island
// runner of tests/content: a run to three stars whose death ends the stage as a success and records
// it, and a fall with no star that costs a life and plays the stage again from a fresh course.

#include "support/StageRun.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

class Stage8_1PlayTest : public testing_support::StageRunTest {};

// Stage 8_1 is the last of the 32 (index 31).
constexpr std::size_t stageIndex = 31;

TEST_F(Stage8_1PlayTest, ADeathWithThreeStarsEndsTheStageAndNextLeadsToTheEnd) {
    const nlohmann::json r = playTo("Runner 8_1", "level8_1.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Success");
    EXPECT_EQ(storedEntry("Star_Number", stageIndex), "3");
    EXPECT_GE(std::stoi(storedEntry("Score_Number", stageIndex)), 1500);
}

TEST_F(Stage8_1PlayTest, AFallWithNoStarCostsALifeAndTheStageStartsAgain) {
    const nlohmann::json r = playTo("Runner 8_1 Falls", "level8_1_fall.input", "reloaded");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 8_1");
    EXPECT_EQ(r["session"]["lives"], 4);
    EXPECT_EQ(r["session"]["stars"], 0);
    EXPECT_EQ(r["level8_1"]["MaxRevives"], nlohmann::json({false, false, false}));
    EXPECT_EQ(r["level8_1"]["PlatformCount"], 1) << "a new course: the start island only";
    EXPECT_EQ(storedEntry("Star_Number", stageIndex), "0") << "the death saved the stars it held: none";
}

} // namespace
