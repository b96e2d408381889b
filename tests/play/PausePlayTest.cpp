// Whole-game runs of pausing and of the menus without a mouse: "Level 1_1" paused mid-run (time and
// sound stand still, nothing is recorded), resumed and restarted; the same stage played with a
// virtual gamepad; the main menu to a stage by the keyboard alone.

#include "support/StageRun.hpp"

namespace {

class PausePlayTest : public testing_support::StageRunTest {};

double x(const nlohmann::json& r) {
    return r["player"]["position"][0].get<double>();
}

// Seconds the frames lasted (60 a second) against the game time they carried: the time paused.
double secondsPaused(const nlohmann::json& r) {
    return r["frames"].get<double>() / 60 - r["gameTime"].get<double>();
}

} // namespace

TEST_F(PausePlayTest, EscapePausesTheStageResumeGoesOnAndRestartStartsItAfreshRecordingNothing) {
    nlohmann::json r = playTo("Level 1_1", "pause_1_1.input", "paused");
    ASSERT_TRUE(r.is_object());
    EXPECT_GE(secondsPaused(r), 1.9) << "game time stood still while paused";
    EXPECT_LT(x(r), 9) << "the boy stopped where Escape caught him";
    EXPECT_LT(r["music"]["position"].get<double>(), r["frames"].get<double>() / 60 - 1.9) << "the music held";

    r = playTo("Level 1_1", "pause_1_1.input", "resumed");
    ASSERT_TRUE(r.is_object());
    EXPECT_GE(x(r), 14) << "he ran on after Resume";
    EXPECT_EQ(r["session"]["lives"], 5);
    const double pausedBeforeRestart = secondsPaused(r);

    r = playTo("Level 1_1", "pause_1_1.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 1_1");
    EXPECT_LT(x(r), 5) << "the stage started again";
    EXPECT_EQ(r["session"]["score"], 0);
    EXPECT_EQ(r["session"]["lives"], 5);
    // Paused 0.5 s more before Restart; the second after it ran.
    EXPECT_LT(secondsPaused(r) - pausedBeforeRestart, 0.9) << "the restarted stage runs: time is not held";
    EXPECT_EQ(stored("Star_Number"), "") << "pausing and restarting record nothing";
    EXPECT_EQ(stored("Sublevel_Unlocked"), "");
}

TEST_F(PausePlayTest, AVirtualGamepadsStickAndDpadRunAJumpsStartPausesAndBResumes) {
    nlohmann::json r = playTo("Level 1_1", "gamepad_1_1.input", "stick");
    ASSERT_TRUE(r.is_object());
    EXPECT_GE(x(r), 6) << "the stick ran him right";

    r = playTo("Level 1_1", "gamepad_1_1.input", "dpad");
    ASSERT_TRUE(r.is_object());
    EXPECT_GE(x(r), 10) << "the d-pad ran him right";

    r = playTo("Level 1_1", "gamepad_1_1.input", "paused");
    ASSERT_TRUE(r.is_object());
    EXPECT_GE(secondsPaused(r), 0.9) << "Start paused the stage";

    // The run waits for A's jump to leave the ground and for B to resume: it ends well only if both did.
    r = playTo("Level 1_1", "gamepad_1_1.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_TRUE(r["player"]["alive"]);
}

TEST_F(PausePlayTest, TheMainMenuReachesAStageByTheKeyboardAlone) {
    const nlohmann::json r = playTo("Main Menu", "keyboard_menu_to_1_1.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 1_1");
    EXPECT_EQ(r["session"]["stage"], "1_1");
}
