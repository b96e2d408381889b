// The whole-game run of stage 4_4: from a fresh start (5 lives) the input script takes the climb's
// twelve coins, which brings the summit's guards into play and turns the markers, crosses their
// ditches and touches the crystal, whose weightless air lifts the boy through the last four coins to
// the ledge and the flag. Next records the result and opens world 5; its first stage is not built yet,
// so the level select opens after the world card.

#include "support/StageRun.hpp"

#include <sstream>

namespace {

class Stage4_4PlayTest : public testing_support::StageRunTest {};

TEST_F(Stage4_4PlayTest, TheWeightlessAirLiftsTheBoyToTheFlagAndNextOpensWorld5) {
    nlohmann::json r = playTo("Level 4_4", "level4_4.input");
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["scene"], "Level 5_1");
    EXPECT_EQ(stored("Star_Number"), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,3");
    EXPECT_EQ(stored("Score_Number"), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,1600") << "all sixteen coins";
    std::stringstream counts(stored("Sublevel_Unlocked"));
    std::string world5;
    for (int i = 0; i < 5; ++i)
        std::getline(counts, world5, ',');
    EXPECT_EQ(world5, "1") << "world 5's first stage is open: " << stored("Sublevel_Unlocked");
}

} // namespace
