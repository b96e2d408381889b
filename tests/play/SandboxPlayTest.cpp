// Whole-game runs of the sandbox: the real scene file, headless, driven by input scripts.
#include "support/RunGame.hpp"

#include <SDL_image.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testing_support::quoted;
using testing_support::runTestGame;

namespace {

struct PlayRun {
    nlohmann::json report;
    std::filesystem::path screenshot;
};

PlayRun play(const std::string& name, const std::string& extra) {
    auto dir =
        std::filesystem::temp_directory_path() / ("ew-play-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::create_directories(dir);
    PlayRun run{{}, dir / "shot.png"};
    std::string err;
    const int rc = runTestGame("--headless --scene Sandbox --fps 50 --seed 3 --prefs " +
                                   quoted(dir / "p.sqlite") + " --report " + quoted(dir / "r.json") +
                                   " --screenshot " + quoted(run.screenshot) + " " + extra,
                               err);
    EXPECT_EQ(rc, 0) << err;
    std::ifstream in(dir / "r.json");
    if (in)
        run.report = nlohmann::json::parse(in);
    return run;
}

// Share of strongly red pixels (the tint zone's colour on the box) in a rectangle of a PNG.
double redShare(const std::filesystem::path& png, SDL_Rect r) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded)
        return -1;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    int red = 0, all = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x, ++all) {
            auto* p = static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
            red += p[0] > 90 && p[1] * 2 < p[0] && p[2] * 2 < p[0];
        }
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(loaded);
    return all ? static_cast<double>(red) / all : 0;
}

// Where the followed box is drawn on a 1280x720 picture: just right of the middle, on the ground.
constexpr SDL_Rect boxOnScreen{590, 430, 100, 100};

const std::string input = std::string(EW_TEST_DIR) + "/input/sandbox_run_right.input";

} // namespace

TEST(SandboxPlay, KeysRunTheBoxIntoTheTintZone) {
    PlayRun run = play("run", "--frames 175 --input " + testing_support::quoted(input));
    ASSERT_TRUE(run.report.contains("sandbox")) << run.report.dump();
    const auto& box = run.report["sandbox"]["box"];
    // Two and a half seconds right at 4 m/s from x = -6, over the step: the box ends in the zone at x = 4.
    EXPECT_NEAR(box[0].get<double>(), 4.0, 1.0);
    EXPECT_EQ(run.report["sandbox"]["jumps"], 1);

    // The camera follows it, and the zone's tint shows on the box in the middle of the picture.
    EXPECT_GT(redShare(run.screenshot, boxOnScreen), 0.2);
}

TEST(SandboxPlay, TheSameSeedAndInputGiveTheSameReport) {
    PlayRun a = play("same-a", "--frames 120 --input " + testing_support::quoted(input));
    PlayRun b = play("same-b", "--frames 120 --input " + testing_support::quoted(input));
    EXPECT_EQ(a.report.dump(), b.report.dump());
}

TEST(SandboxPlay, WithoutInputTheBoxRestsOnTheGround) {
    PlayRun run = play("rest", "--frames 100");
    ASSERT_TRUE(run.report.contains("sandbox"));
    EXPECT_NEAR(run.report["sandbox"]["box"][0].get<double>(), -6, 1e-3);
    EXPECT_NEAR(run.report["sandbox"]["box"][1].get<double>(), 0.5, 0.05);
    EXPECT_LT(redShare(run.screenshot, boxOnScreen), 0.05) << "untinted outside the zone";
}
