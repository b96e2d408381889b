#pragma once

#include "engine/prefs/PreferenceStore.hpp"
#include "support/RunGame.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace testing_support {

// A whole-game run of one scene: the game program plays it headless at 60 frames a second with seed 1
// and an input script from tests/input, in a preference store of its own that later runs of the same
// test share; the report it writes at the end is returned.
class StageRunTest : public ::testing::Test {
protected:
    // A run to a checkpoint that has not got there in this much game time has failed.
    static constexpr double runLimitSeconds = 240;

    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("ew-stage-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::path prefs = dir / "prefs.sqlite";
    std::filesystem::path report = dir / "report.json";

    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Plays `scene` for `seconds` with tests/input/`input`; `extra` adds arguments (adverts are off
    // unless it says otherwise). The report, or a discarded value when the run wrote none.
    nlohmann::json play(const std::string& scene, const std::string& input, double seconds,
                        const std::string& extra = "--ads off") {
        return playFile(scene, std::filesystem::path(EW_TEST_DIR) / "input" / input, seconds, extra);
    }
    nlohmann::json playFile(const std::string& scene, const std::filesystem::path& input, double seconds,
                            const std::string& extra);

    // Plays `scene` with tests/input/`input` up to its line "# checkpoint NAME" and ends the run there,
    // as soon as the lines before it have run; with no checkpoint named, the whole script and one second
    // more (a click's button acts when it comes up, a scene loads at the end of its frame).
    // So a check sees the game where the script has brought it, however long that took.
    nlohmann::json playTo(const std::string& scene, const std::string& input,
                          const std::string& checkpoint = "", const std::string& extra = "--ads off");

    // The content played: the game's own, or a tuned copy named by EW_TEST_ASSETS (tools/tuning-sweep).
    static std::filesystem::path assets() {
        if (const char* tuned = std::getenv("EW_TEST_ASSETS"))
            return tuned;
        return std::filesystem::path(EW_TEST_DIR).parent_path() / "Assets";
    }

    // Arguments for simulated adverts that always fill, so the run is the same every time.
    std::string simulatedAds() const {
        const std::filesystem::path config = dir / "settings.toml";
        std::ofstream(config) << "[ads]\nmode = \"simulated\"\nfill_rate = 1\nload_delay = 0.2\n";
        return "--config " + quoted(config);
    }

    std::string stored(const char* key) const { return engine::PreferenceStore(prefs).getString(key); }
    // One entry of a stored comma-separated table (stars or scores by flattened stage), "" past its end.
    std::string storedEntry(const char* key, std::size_t index) const {
        std::stringstream table(stored(key));
        std::string entry;
        for (std::size_t i = 0; std::getline(table, entry, ','); ++i)
            if (i == index)
                return entry;
        return "";
    }
};

} // namespace testing_support
