// The whole-game run of Test Stage D: an input script plays the stage with the keyboard, past every
// kind of enemy, through the pool, the rising water, the weightless shaft and over the lava, to the
// flag; the stars its coins and stomps gave are recorded when the stage-end canvas's Next is pressed.

#include "engine/prefs/PreferenceStore.hpp"
#include "support/RunGame.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using testing_support::quoted;
using testing_support::runGame;

namespace {

class StageDPlayTest : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("ew-staged-" + std::to_string(::getpid()));
    fs::path prefs = dir / "prefs.sqlite";
    fs::path report = dir / "report.json";

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Plays the stage headless at 60 frames a second for so many seconds; the report.
    nlohmann::json play(double seconds) {
        const fs::path root = fs::path(EW_TEST_DIR).parent_path();
        const std::string args =
            "--assets " + quoted(root / "Assets") + " --scene " + quoted("Test Stage D") +
            " --headless --fps 60 --seed 1 --ads off --seconds " + std::to_string(seconds) + " --input " +
            quoted(fs::path(EW_TEST_DIR) / "input" / "stage_d_complete.input") + " --prefs " + quoted(prefs) +
            " --report " + quoted(report);
        std::string err;
        EXPECT_EQ(runGame(args, err), 0) << err;
        std::ifstream in(report);
        nlohmann::json out = nlohmann::json::parse(in, nullptr, false);
        EXPECT_FALSE(out.is_discarded()) << err;
        return out;
    }
};

} // namespace

TEST_F(StageDPlayTest, TheInputScriptReachesTheFlagWithThreeStarsAndTheyAreRecorded) {
    nlohmann::json r = play(26.5);
    ASSERT_TRUE(r.is_object());
    ASSERT_EQ(r["scene"], "Test Stage D");
    EXPECT_EQ(r["session"]["lives"], 6) << "no life lost, one earned at 3000 points";
    EXPECT_EQ(r["session"]["score"], 3650);
    EXPECT_EQ(r["session"]["stars"], 3);
    EXPECT_TRUE(r["player"]["alive"]);
    EXPECT_GT(r["player"]["position"][0].get<double>(), 172) << "at the flag";

    r = play(28);
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 1_2");
    engine::PreferenceStore store(prefs);
    EXPECT_EQ(store.getString("Star_Number"), "3");
    EXPECT_EQ(store.getString("Score_Number"), "3650");
}
