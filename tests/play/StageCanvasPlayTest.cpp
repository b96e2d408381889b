// The stage's canvases as a player sees them, in screenshots of whole-game runs: a death restart
// shows no canvas of the duplicate session the reload brings, and the top bar hides what is under it.

#include "support/Screenshot.hpp"
#include "support/StageRun.hpp"

#include <cmath>
#include <fstream>

namespace {

using testing_support::differingShare;
using testing_support::Picture;
using testing_support::quoted;

class StageCanvasPlayTest : public testing_support::StageRunTest {
protected:
    // The software renderer, so both pictures are drawn alike.
    std::string softwareDrawing(const std::filesystem::path& shot,
                                const std::string& size = "1280x720") const {
        const std::filesystem::path config = dir / "software.toml";
        std::ofstream(config) << "[display]\nrenderer = \"software\"\n";
        return "--ads off --size " + size + " --config " + quoted(config) + " --screenshot " + quoted(shot);
    }
};

} // namespace

TEST_F(StageCanvasPlayTest, TheFrameAfterTheReloadShowsTheStageAndNoDuplicateCanvas) {
    const std::filesystem::path afterDeath = dir / "after-death.png", fresh = dir / "fresh.png";
    nlohmann::json r = playTo("Level 1_1", "level1_1_death.input", "", softwareDrawing(afterDeath));
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["session"]["lives"], 4);
    play("Level 1_1", "demo_move.input", 1.0 / 120, softwareDrawing(fresh)); // one frame

    const Picture a(afterDeath), b(fresh);
    ASSERT_GT(a.width, 0);
    // Below the top bar (its lives differ) the two first frames are the same but for the boy.
    EXPECT_LT(differingShare(a, b, a.height / 8, a.height), 0.02);
}

TEST_F(StageCanvasPlayTest, TheTopBarIsOpaqueAtEverySize) {
    // The bar's own colour, from the session template.
    std::ifstream in(assets() / "Prefabs" / "LevelSession.json");
    const nlohmann::json session = nlohmann::json::parse(in);
    std::string colour;
    for (const auto& child : session["children"])
        if (child["name"] == "GamePlayCanvas")
            colour = child["children"][0]["components"][1]["color"];
    ASSERT_EQ(colour.size(), 7u) << "an opaque #rrggbb colour: " << colour;
    const int r = std::stoi(colour.substr(1, 2), nullptr, 16),
              g = std::stoi(colour.substr(3, 2), nullptr, 16),
              b = std::stoi(colour.substr(5, 2), nullptr, 16);

    // Between the stage number and the pause button the bar holds neither text nor icons: only its
    // colour may show there, whatever of the stage lies under it.
    for (const std::string size : {"800x480", "1280x720"}) {
        SCOPED_TRACE(size);
        const std::filesystem::path shot = dir / ("bar-" + size + ".png");
        play("Level 1_1", "demo_move.input", 0.5, softwareDrawing(shot, size));
        const Picture p(shot);
        ASSERT_GT(p.width, 0);
        const double scale = std::sqrt(p.width / 1280.0 * (p.height / 720.0)); // the canvas's match 0.5
        const int left = p.width / 2 + static_cast<int>(170 * scale),
                  right = p.width - static_cast<int>(290 * scale);
        int other = 0;
        for (int y = static_cast<int>(10 * scale); y < static_cast<int>(66 * scale); ++y)
            for (int x = left; x < right; ++x) {
                const std::uint8_t* px = p.at(x, y);
                other += px[0] != r || px[1] != g || px[2] != b;
            }
        EXPECT_EQ(other, 0) << "pixels of the bar that show something else";
    }
}
