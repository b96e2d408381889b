// The whole-game runs of world 3, one per stage: an input script plays the real stage headless to
// the stage-end canvas and presses Next; the run ends in the next stage with the result stored.

#include "support/StageRun.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

class StagesOfWorld3PlayTest : public testing_support::StageRunTest {
protected:
    // The stored value of the stage with flattened index `stage` in a comma-separated table.
    std::string storedAt(const char* key, std::size_t stage) const {
        std::stringstream values(stored(key));
        std::string value;
        for (std::size_t i = 0; i <= stage; ++i)
            if (!std::getline(values, value, ','))
                return "";
        return value;
    }
    // Plays the stage through Next and checks where the run ends and what it stored: 3 stars and the
    // score at the stage's flattened index, and the stages now open in the next stage's world. The
    // report, for more checks.
    nlohmann::json playThrough(const std::string& stage, const std::string& input, const std::string& next,
                               std::size_t index, int score, std::size_t nextWorld = 2,
                               const std::string& extra = "--ads off") {
        nlohmann::json r = playTo(stage, input, "", extra);
        if (!r.is_object()) {
            ADD_FAILURE() << "the run wrote no report";
            return r;
        }
        EXPECT_EQ(r["scene"], next);
        EXPECT_EQ(storedAt("Star_Number", index), "3") << stored("Star_Number");
        EXPECT_EQ(storedAt("Score_Number", index), std::to_string(score)) << stored("Score_Number");
        const std::size_t open = nextWorld == 2 ? index - 7 + 2 : 1;
        EXPECT_EQ(storedAt("Sublevel_Unlocked", nextWorld), std::to_string(open))
            << stored("Sublevel_Unlocked");
        return r;
    }
};

// The intro, the walkers and the brute stomped, the treetop walkway left for another try.
TEST_F(StagesOfWorld3PlayTest, Stage1FromTheIntroToTheFlagAndNext) {
    playThrough("Level 3_1", "level3_1.input", "Level 3_2", 7, 2450);
}

// Up the vines and across the tree tops, the nest left for another try; past the brambles on the
// floor up into the second canopy, its walker stomped, the owl's perch left too, down to the flag.
TEST_F(StagesOfWorld3PlayTest, Stage2ThroughTheTreeTopsToTheFlagAndNext) {
    playThrough("Level 3_2", "level3_2.input", "Level 3_3", 8, 4100);
}

// Carrying Lina: the intro, the den's first creature stomped from the log for its coin of 200, the
// ravine's pillars and their walker, the flag.
TEST_F(StagesOfWorld3PlayTest, Stage3CarryingLinaPastTheDenToTheFlagAndNext) {
    playThrough("Level 3_3", "level3_3.input", "Level 3_4", 9, 3500);
}

// The camp intro, the bridges, the stones over the thorns and the cliff, the flag; with simulated
// adverts, Next brings the interstitial, and world 4 opens behind its card once it is closed.
TEST_F(StagesOfWorld3PlayTest, Stage4FromTheCampToTheFlagAndThroughTheAdvertIntoWorld4) {
    const nlohmann::json r =
        playThrough("Level 3_4", "level3_4_adverts.input", "Level 4_1", 10, 2150, 3, simulatedAds());
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["ads"]["interstitialsShown"], 1);
    EXPECT_EQ(r["session"]["stage"], "4_1");
    EXPECT_EQ(r["session"]["lives"], 5) << "a new stage starts with a full set of lives";
}

} // namespace
