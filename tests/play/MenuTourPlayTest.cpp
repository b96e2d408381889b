// A whole-game run through the menus by clicks: settings are kept, and Play reaches the level select.
#include "engine/prefs/PreferenceStore.hpp"
#include "support/RunGame.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testing_support::quoted;
using testing_support::runGame;

TEST(MenuTourPlay, ClicksReachEveryMenuAndTheVolumeIsKept) {
    auto dir = std::filesystem::temp_directory_path() / ("ew-tour-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto input = std::filesystem::path(EW_TEST_DIR) / "input" / "menu_tour.input";
    std::string err;
    ASSERT_EQ(runGame("--headless --fps 50 --frames 325 --prefs " + quoted(dir / "p.sqlite") + " --input " +
                          quoted(input) + " --report " + quoted(dir / "r.json"),
                      err),
              0)
        << err;
    nlohmann::json report = nlohmann::json::parse(std::ifstream(dir / "r.json"));
    EXPECT_EQ(report["scene"], "Levels") << report.dump();

    // The volume chosen on the settings screen is in the store for the next start.
    engine::PreferenceStore prefs(dir / "p.sqlite");
    ASSERT_TRUE(prefs.has("SETTINGS_VOLUME"));
    EXPECT_LT(prefs.getFloat("SETTINGS_VOLUME", 1), 0.5f);
    std::filesystem::remove_all(dir);
}
