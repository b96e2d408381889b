// The game's own content passes the load checks: every scene of the build list, every template, art,
// animation and skin it names. A broken reference in a real stage fails here, naming its file.

#include "support/RunGame.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using testing_support::quoted;
using testing_support::runGame;

// parent_path() drops only the last path component, so EW_TEST_DIR must not end in a slash:
// "x/tests" gives "x/Assets", while "x/tests/" would give "x/tests/Assets".
const std::filesystem::path gameAssets = std::filesystem::path(EW_TEST_DIR).parent_path() / "Assets";

TEST(ContentCheck, EverySceneAndTemplateOfTheGameIsSound) {
    std::string err;
    EXPECT_EQ(runGame("--check --assets " + quoted(gameAssets), err), 0) << err;
    EXPECT_EQ(err, "");
}

TEST(ContentCheck, TheTestScenesAreSoundAndStayOutOfTheGame) {
    std::string err;
    EXPECT_EQ(testing_support::runTestGame("--check --assets " + quoted(gameAssets), err), 0) << err;
    EXPECT_EQ(runGame("--headless --frames 1 --scene Sandbox --assets " + quoted(gameAssets), err), 1);
    EXPECT_NE(err.find("no scene \"Sandbox\" in the build list"), std::string::npos) << err;
}

TEST(ContentCheck, ABrokenReferenceInARealStageFailsNamingTheFile) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // copy.
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() / ("ew-content-" + std::to_string(::getpid()));
    // A failed ASSERT below returns before the clean-up at the end, and the recursive copy reports
    // an error on files that already exist, so leftovers go first.
    std::filesystem::remove_all(copy);
    std::filesystem::copy(gameAssets, copy, std::filesystem::copy_options::recursive);
    const std::filesystem::path stage = copy / "Scenes" / "Level 1_1.json";
    std::ifstream in(stage);
    std::string text(std::istreambuf_iterator<char>(in), {});
    in.close();
    const std::string good = "\"template\": \"Coin\"";
    const std::size_t at = text.find(good);
    // Without this stop, replace() would throw on npos when the stage holds no such text.
    ASSERT_NE(at, std::string::npos);
    // Only the first match changes and the text stays valid JSON, so the check has to fail on the
    // unknown template name and not on parsing.
    text.replace(at, good.size(), "\"template\": \"Cion\"");
    // The temporary stream is flushed and closed at the end of this statement, before the game
    // reads the file.
    std::ofstream(stage) << text;

    std::string err;
    EXPECT_EQ(runGame("--check --assets " + quoted(copy), err), 1);
    EXPECT_NE(err.find("Scenes/Level 1_1.json"), std::string::npos) << err;
    EXPECT_NE(err.find("Cion"), std::string::npos) << err;
    std::filesystem::remove_all(copy);
}

// A stage's own HUD (timers, tries, best score) sits over play: a panel that lets play show through
// makes coins under it look like HUD icons. Story captions, on the "Story" canvas, are left out.
TEST(ContentCheck, EveryStagesOwnHudPanelIsOpaque) {
    int panels = 0;
    for (const auto& entry : std::filesystem::directory_iterator(gameAssets / "Scenes")) {
        const std::string file = entry.path().filename().string();
        if (!file.starts_with("Level "))
            continue;
        std::ifstream in(entry.path());
        const nlohmann::json scene = nlohmann::json::parse(in);
        // The lambda calls itself through this named std::function, which it captures by
        // reference.
        const std::function<void(const nlohmann::json&, const std::string&)> walk =
            [&](const nlohmann::json& object, const std::string& path) {
                for (const auto& c : object.value("components", nlohmann::json::array()))
                    if (c.value("type", "") == "UiImage" && !c.contains("sprite")) {
                        ++panels;
                        // An image with no colour counts as opaque white.
                        const std::string colour = c.value("color", "#ffffff");
                        // Seven characters are "#rrggbb", which carries no alpha; a longer colour
                        // must end in lower-case "ff". So "#000000ff" passes and "#00000080"
                        // fails.
                        EXPECT_TRUE(colour.size() == 7 || colour.ends_with("ff"))
                            << file << ": " << path << " is " << colour;
                    }
                for (const auto& child : object.value("children", nlohmann::json::array()))
                    walk(child, path + "/" + child.value("name", ""));
            };
        for (const auto& object : scene["objects"]) {
            const auto& components = object.value("components", nlohmann::json::array());
            const bool canvas =
                std::any_of(components.begin(), components.end(),
                            [](const nlohmann::json& c) { return c.value("type", "") == "Canvas"; });
            // Only top-level objects are tested for a Canvas; walk then covers the whole subtree,
            // so skipping "Story" skips all its children too.
            if (canvas && object.value("name", "") != "Story")
                walk(object, object.value("name", ""));
        }
    }
    // With no panel found, the colour check above would never run and the test would pass without
    // testing anything.
    EXPECT_GE(panels, 7) << "the HUD panels of 5_6, 6_2, 7_1, 7_2, 7_3, 7_5 and 8_1 were found";
}

} // namespace
