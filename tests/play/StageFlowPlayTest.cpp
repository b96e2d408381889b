// Whole-game runs of the test stage: completed by an input script, with adverts off and simulated,
// checked through the report and the preference store the run leaves behind.

#include "support/StageRun.hpp"

namespace fs = std::filesystem;

namespace {

class StageFlowPlayTest : public testing_support::StageRunTest {
protected:
    // Plays a stage with the completing input, adverts "off" or "simulated"; the report.
    nlohmann::json run(const std::string& scene, double seconds, const std::string& ads) {
        return play(scene, "stage_flow_complete.input", seconds,
                    ads == "simulated" ? simulatedAds() : "--ads off");
    }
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
    EXPECT_EQ(stored("Star_Number"), "2") << "recorded as the stage ended, before the advert";

    fs::remove(prefs);
    r = run("Test Stage C", 10, "simulated");
    EXPECT_EQ(r["scene"], "Level 1_2");
    EXPECT_EQ(r["ads"]["interstitialsShown"], 1);
    EXPECT_EQ(stored("Star_Number"), "2");
    EXPECT_EQ(stored("Sublevel_Unlocked"), "2,0,0,0,0,0,0,0");
}
