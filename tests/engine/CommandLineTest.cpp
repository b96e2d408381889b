/*
 * Tests the command line at two levels. The first tests call the parser directly and compare its
 * options or its one-line error. The others run the game through a helper that returns the exit
 * code and fills in the error text, using temporary content folders for the files a run needs.
 * Across these runs, 2 means the options were wrong, 1 means the options were understood but the
 * run or the check failed, and 0 means success.
 */
#include "engine/app/CommandLine.hpp"

#include "support/RunGame.hpp"
#include "support/TestWorld.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using engine::parseCommandLine;

// Values are given both as the next argument and after an equals sign, as with --assets, and a
// value may contain a space.
TEST(CommandLine, ReadsEveryOption) {
    auto r = parseCommandLine({"--scene",
                               "Level 1_1",
                               "--headless",
                               "--frames",
                               "120",
                               "--fps",
                               "50",
                               "--seed",
                               "9",
                               "--size",
                               "800x480",
                               "--assets=/tmp/a",
                               "--input",
                               "in.txt",
                               "--record",
                               "out.txt",
                               "--screenshot",
                               "s.png",
                               "--screenshot-frames",
                               "10,20",
                               "--prefs",
                               "p.sqlite",
                               "--config",
                               "c.toml",
                               "--phone",
                               "--ads",
                               "simulated",
                               "--report",
                               "r.json",
                               "--log-level",
                               "warning"});
    // The parser reports failure only through this text, so the options are worth reading only
    // when it is empty. It also covers the options whose values are not compared below.
    ASSERT_EQ(r.error, "");
    const auto& o = r.options;
    EXPECT_EQ(o.scene, "Level 1_1");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120u);
    EXPECT_EQ(o.fps, 50.0);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 480);
    EXPECT_EQ(o.assets, "/tmp/a");
    // The comma-separated list becomes numbers in the order given.
    EXPECT_EQ(o.screenshotFrames, (std::vector<std::uint64_t>{10, 20}));
    EXPECT_TRUE(o.phone);
    EXPECT_EQ(o.ads, "simulated");
    EXPECT_EQ(o.report, "r.json");
    EXPECT_EQ(o.logLevel, "warning");
}

TEST(CommandLine, BadInputGetsAOneLineError) {
    // Whole messages are compared, so any change of wording has to be made here too. Several cases
    // guard against lenient number parsing: "12x" starts with a valid number, and "nan" compares
    // false with both limits, so a check that only looks for values outside them would let it
    // through. "8x8" has the right form but is below the minimum of 16. A switch such as
    // --headless takes no value, so with one attached the whole argument is unknown.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--bogus"}, "unknown option \"--bogus\" (see --help)"},
        {{"--frames"}, "--frames needs a value (see --help)"},
        {{"--frames", "0"}, "--frames: expected a whole number above 0, got \"0\""},
        {{"--frames", "12x"}, "--frames: expected a whole number above 0, got \"12x\""},
        {{"--seconds", "-1"}, "--seconds: expected a number of seconds above 0, got \"-1\""},
        {{"--fps", "nan"}, "--fps: expected frames per second from 1 to 1000, got \"nan\""},
        {{"--size", "800"}, "--size: expected WIDTHxHEIGHT in pixels (16 to 16384), got \"800\""},
        {{"--size", "8x8"}, "--size: expected WIDTHxHEIGHT in pixels (16 to 16384), got \"8x8\""},
        {{"--ads", "real"}, "--ads: expected off or simulated, got \"real\""},
        {{"--log-level", "loud"}, "--log-level: expected debug, info, warning, error or off, got \"loud\""},
        {{"--frames", "3", "--seconds", "1"}, "give --frames or --seconds, not both"},
        {{"--screenshot-frames", "5"},
         "--screenshot-frames needs --screenshot FILE.png to name the pictures"},
        {{"--headless=yes"}, "unknown option \"--headless=yes\" (see --help)"},
    };
    for (auto& [args, error] : cases)
        EXPECT_EQ(parseCommandLine(args).error, error) << args[0];
}

using testing_support::runGame;

// Bad options give 2, while a well-formed option naming a scene that does not exist gives 1, so a
// calling script can tell the two apart.
TEST(CommandLine, TheGameExitsTwoOnBadOptionsAndReportsRuns) {
    std::string err;
    EXPECT_EQ(runGame("--frames abc", err), 2);
    EXPECT_EQ(err, "eightworlds: --frames: expected a whole number above 0, got \"abc\"\n");

    // The scenes take their build order from this list, counted from 0, which makes "Second" index
    // 1.
    testing_support::TempAssets assets({"Main Menu", "Second"});
    auto report = assets.root() / "r.json";
    // 30 frames at 30 per second must report 1 s of game time. The report and preferences files
    // both go into the temporary folder.
    ASSERT_EQ(runGame("--headless --assets " + assets.root().string() +
                          " --scene Second --frames 30 --fps 30 --report " + report.string() + " --prefs " +
                          (assets.root() / "p.sqlite").string(),
                      err),
              0)
        << err;
    nlohmann::json r = nlohmann::json::parse(std::ifstream(report));
    EXPECT_EQ(r["scene"], "Second");
    EXPECT_EQ(r["buildIndex"], 1);
    EXPECT_EQ(r["frames"], 30);
    EXPECT_NEAR(r["gameTime"].get<double>(), 1.0, 1e-6);

    EXPECT_EQ(runGame("--headless --assets " + assets.root().string() + " --scene Nowhere", err), 1);
    EXPECT_NE(err.find("no scene \"Nowhere\" in the build list"), std::string::npos) << err;
}

TEST(CommandLine, PathsTooLongForTheSystemAreRefusedWithAMessage) {
    // One path component of 300 characters is over the 255 that common file systems allow, so the
    // system returns an error other than "not found". File checks that throw on such errors would
    // end the run without the message expected here.
    const std::string tooLong = "/tmp/" + std::string(300, 'p');
    std::string err;
    EXPECT_EQ(runGame("--headless --frames 1 --assets " + tooLong, err), 1);
    EXPECT_NE(err.find("no content folder at " + tooLong), std::string::npos) << err;
    testing_support::TempAssets assets({"Main Menu"});
    // The content folder is valid this time, so the run gets as far as the settings file. The end
    // of the message is the system's own text for the error.
    EXPECT_EQ(
        runGame("--headless --frames 1 --assets " + assets.root().string() + " --config " + tooLong, err), 1);
    EXPECT_NE(err.find(tooLong + ": cannot read the settings file: File name too long"), std::string::npos)
        << err;
}

TEST(CommandLine, ARunThatCannotWriteItsFilesFails) {
    testing_support::TempAssets assets({"Main Menu"});
    const std::string run = "--headless --frames 3 --assets " + assets.root().string() + " --prefs " +
                            (assets.root() / "p.sqlite").string();
    // Under a file, where no folder can be made.
    assets.write("blocker", "a file");
    // "blocker" is a regular file, so creating anything beneath it fails whatever the user's
    // permissions are, even for root.
    const std::string nowhere = (assets.root() / "blocker" / "f").string();
    // Each option is added to a run that is otherwise complete, so a result of 1 comes from the
    // file that could not be written. With --screenshot-frames only the start of the path is
    // compared, leaving the rest of the picture's name open.
    const struct {
        std::string option, message;
    } cases[] = {
        {"--report '" + nowhere + ".json'", "cannot write the report to " + nowhere + ".json"},
        {"--record '" + nowhere + ".input'", "could not be recorded to " + nowhere + ".input"},
        {"--screenshot '" + nowhere + ".png'", nowhere + ".png"},
        {"--screenshot '" + nowhere + ".png' --screenshot-frames 1", nowhere},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(runGame(run + " " + c.option, err), 1) << c.option;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// The first check passes on the untouched folder, which ties the later failure to the one scene
// file overwritten in between. The message must lead to the place: file, object, then the unknown
// type.
TEST(CommandLine, CheckFailsWithExactMessagesOnBrokenFiles) {
    testing_support::TempAssets assets({"Main Menu", "Broken"});
    std::string err;
    EXPECT_EQ(runGame("--check --assets " + assets.root().string(), err), 0) << err;
    assets.write("Scenes/Broken.json",
                 R"({"objects": [{"name": "A", "components": [{"type": "NoSuchScript"}]}]})");
    EXPECT_EQ(runGame("--check --assets " + assets.root().string(), err), 1);
    EXPECT_NE(err.find("Scenes/Broken.json: A: unknown script or component \"NoSuchScript\"\n"),
              std::string::npos)
        << err;
}
