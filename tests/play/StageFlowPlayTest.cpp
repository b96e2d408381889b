// Whole-game runs of the test stage: completed by an input script, with adverts off and simulated,
// checked through the report and the preference store the run leaves behind.

#include "engine/prefs/PreferenceStore.hpp"
#include "support/RunGame.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using testing_support::runGame;

namespace {

class StageFlowPlayTest : public ::testing::Test {
protected:
    fs::path dir =
        fs::temp_directory_path() / ("ew-stageflow-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path prefs = dir / "prefs.sqlite";
    fs::path report = dir / "report.json";
    fs::path config = dir / "settings.toml";

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Simulated adverts that always fill: the run is the same every time.
        std::ofstream(config) << "[ads]\nmode = \"simulated\"\nfill_rate = 1\nload_delay = 0.2\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Plays a stage headless at 60 frames a second with the completing input; the report.
    nlohmann::json run(const std::string& scene, double seconds, const std::string& ads) {
        const fs::path root = fs::path(EW_TEST_DIR).parent_path();
        const std::string args =
            "--assets " + testing_support::quoted(root / "Assets") + " --scene " +
            testing_support::quoted(scene) + " --headless --fps 60 --seed 1 --seconds " +
            std::to_string(seconds) + " --input " +
            testing_support::quoted(fs::path(EW_TEST_DIR) / "input" / "stage_flow_complete.input") +
            " --prefs " + testing_support::quoted(prefs) + " --report " + testing_support::quoted(report) +
            (ads == "simulated" ? " --config " + testing_support::quoted(config) : " --ads off");
        std::string err;
        EXPECT_EQ(runGame(args, err), 0) << err;
        std::ifstream in(report);
        nlohmann::json out = nlohmann::json::parse(in, nullptr, false);
        EXPECT_FALSE(out.is_discarded()) << err;
        fs::remove(report);
        return out;
    }
    std::string stored(const char* key) { return engine::PreferenceStore(prefs).getString(key); }
};

} // namespace

TEST_F(StageFlowPlayTest, CompletingTheTestStageRecordsItAndLoadsTheNextStage) {
    const nlohmann::json r = run("Test Stage C", 8, "off");
    EXPECT_EQ(r["scene"], "Level 1_2");
    EXPECT_EQ(r["session"]["stage"], "1_2");
    EXPECT_EQ(r["session"]["lives"], 5);
    EXPECT_EQ(r["session"]["score"], 0);
    EXPECT_EQ(r["ads"]["interstitialsShown"], 0);
    EXPECT_EQ(stored("Star_Number"), "2");
    EXPECT_EQ(stored("Score_Number"), "1400");
    EXPECT_EQ(stored("Sublevel_Unlocked"), "2,0,0,0,0,0,0,0");
}

TEST_F(StageFlowPlayTest, WithAdvertsTheNextStageWaitsForTheInterstitial) {
    // The advert is up from the press at 7 s until the input closes it at 9.5 s.
    nlohmann::json r = run("Test Stage C", 9, "simulated");
    EXPECT_EQ(r["scene"], "Test Stage C");
    EXPECT_EQ(r["session"]["score"], 1400) << "the finished stage waits behind the advert";
    EXPECT_EQ(stored("Star_Number"), "") << "nothing recorded before the advert is over";

    fs::remove(prefs);
    r = run("Test Stage C", 10, "simulated");
    EXPECT_EQ(r["scene"], "Level 1_2");
    EXPECT_EQ(r["ads"]["interstitialsShown"], 1);
    EXPECT_EQ(stored("Star_Number"), "2");
    EXPECT_EQ(stored("Sublevel_Unlocked"), "2,0,0,0,0,0,0,0");
}
