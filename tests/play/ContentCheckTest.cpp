// The game's own content passes the load checks: every scene of the build list, every template, art,
// animation and skin it names. A broken reference in a real stage fails here, naming its file.

#include "support/RunGame.hpp"

#include <gtest/gtest.h>

namespace {

using testing_support::quoted;
using testing_support::runGame;

const std::filesystem::path gameAssets = std::filesystem::path(EW_TEST_DIR).parent_path() / "Assets";

TEST(ContentCheck, EverySceneAndTemplateOfTheGameIsSound) {
    std::string err;
    EXPECT_EQ(runGame("--check --assets " + quoted(gameAssets), err), 0) << err;
    EXPECT_EQ(err, "");
}

TEST(ContentCheck, ABrokenReferenceInARealStageFailsNamingTheFile) {
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() / ("ew-content-" + std::to_string(::getpid()));
    std::filesystem::remove_all(copy);
    std::filesystem::copy(gameAssets, copy, std::filesystem::copy_options::recursive);
    const std::filesystem::path stage = copy / "Scenes" / "Level 1_1.json";
    std::ifstream in(stage);
    std::string text(std::istreambuf_iterator<char>(in), {});
    in.close();
    const std::string good = "\"template\": \"Coin\"";
    const std::size_t at = text.find(good);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, good.size(), "\"template\": \"Cion\"");
    std::ofstream(stage) << text;

    std::string err;
    EXPECT_EQ(runGame("--check --assets " + quoted(copy), err), 1);
    EXPECT_NE(err.find("Scenes/Level 1_1.json"), std::string::npos) << err;
    EXPECT_NE(err.find("Cion"), std::string::npos) << err;
    std::filesystem::remove_all(copy);
}

} // namespace
