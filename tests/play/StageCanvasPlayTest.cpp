// The stage's canvases as a player sees them, in screenshots of whole-game runs: a death restart
// shows no canvas of the duplicate session the reload brings.

#include "support/Screenshot.hpp"
#include "support/StageRun.hpp"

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
