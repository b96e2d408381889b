#include "support/StageRun.hpp"

namespace {

using testing_support::quoted;
using testing_support::StageRunTest;

// Drawing changes nothing the game does: a headless run that draws (it takes a screenshot) and one
// that does not, from the main menu through the level select into a stage, report the same state.
TEST_F(StageRunTest, RunsTheSameWithAndWithoutDrawing) {
    const std::filesystem::path shot = dir / "end.png";
    nlohmann::json drawn =
        play("Main Menu", "menu_to_1_2.input", 12, simulatedAds() + " --screenshot " + quoted(shot));
    ASSERT_TRUE(std::filesystem::exists(shot));
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(prefs.string() + suffix);
    nlohmann::json undrawn = play("Main Menu", "menu_to_1_2.input", 12, simulatedAds());

    EXPECT_EQ(undrawn["scene"], "Level 1_1");
    EXPECT_EQ(undrawn["renderer"], drawn["renderer"]);
    for (nlohmann::json* run : {&drawn, &undrawn}) {
        EXPECT_GT((*run)["process"]["startupSeconds"], 0.0);
        EXPECT_GT((*run)["process"]["peakMemoryMiB"], 0.0);
        run->erase("process");
    }
    EXPECT_EQ(drawn.dump(1), undrawn.dump(1));
}

} // namespace
