// The whole-game run of stage 1_2: an input script plays the stage with the keyboard. The boy dies on
// the first walker and takes the revive; the plane lands, the soldiers march to the grandfather's
// house, the boy stomps the guard, the grandfather fires and the way on opens; the flag ends the
// stage, and Next records it and loads stage 1_3.

#include "support/StageRun.hpp"

#include <gtest/gtest.h>

namespace {

// Where the stage script object stands in the scene: a revived boy comes back here.
constexpr double scriptX = 39;

class Stage1_2PlayTest : public testing_support::StageRunTest {
protected:
    nlohmann::json play(const std::string& checkpoint = "") {
        return playTo("Level 1_2", "level1_2.input", checkpoint);
    }
};

TEST_F(Stage1_2PlayTest, ADeathBeforeTheGrandfathersSceneRevivesAtTheStageScript) {
    // Dead against the walker, the revive offer open: the stage stands still.
    nlohmann::json r = play("revive-offer");
    ASSERT_TRUE(r.is_object());
    EXPECT_NEAR(r["player"]["position"][0].get<double>(), 27.4, 0.5);
    EXPECT_EQ(r["player"]["velocity"][0], 0);

    // The advert taken, he runs on from the stage script's place with no life lost.
    r = play("revived");
    ASSERT_TRUE(r.is_object());
    EXPECT_TRUE(r["player"]["alive"]);
    EXPECT_NEAR(r["player"]["position"][0].get<double>(), scriptX, 0.5);
    EXPECT_EQ(r["session"]["lives"], 5);
}

TEST_F(Stage1_2PlayTest, TheGrandfathersDoorStaysShutUntilHeHasFired) {
    // Waiting at the door while the soldiers march: the grandfather, not yet shown, bars the way.
    nlohmann::json r = play("door");
    ASSERT_TRUE(r.is_object());
    EXPECT_TRUE(r["player"]["alive"]);
    EXPECT_NEAR(r["player"]["position"][0].get<double>(), 112.9, 0.3) << "held at the door";

    // The guard stomped and the grandfather's shots over, the boy walks past the house.
    r = play("past-the-house");
    ASSERT_TRUE(r.is_object());
    EXPECT_TRUE(r["player"]["alive"]);
    EXPECT_GT(r["player"]["position"][0].get<double>(), 118);
}

TEST_F(Stage1_2PlayTest, TheInputScriptReachesTheFlagAndNextRecordsTheStage) {
    nlohmann::json r = play("flag");
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Level 1_2");
    EXPECT_TRUE(r["player"]["alive"]);
    EXPECT_GT(r["player"]["position"][0].get<double>(), 220) << "at the flag";
    EXPECT_EQ(r["session"]["score"], 3300);
    EXPECT_EQ(r["session"]["stars"], 3);
    EXPECT_EQ(r["session"]["lives"], 6) << "the revive cost no life, one was earned at 3000 points";

    r = play();
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 1_3");
    EXPECT_EQ(stored("Star_Number"), "0,3");
    EXPECT_EQ(stored("Score_Number"), "0,3300");
}

} // namespace
