// A file with many bad lines or fields reports the first twenty and one line counting the rest,
// whichever reader finds them, so a broken file cannot flood the log or --check.
#include "engine/anim/AnimationSet.hpp"
#include "engine/art/PixelArt.hpp"
#include "engine/audio/Synth.hpp"
#include "engine/core/World.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/prefs/Settings.hpp"
#include "support/TestWorld.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {
namespace {

// Ten more than the twenty that are shown, hence "10 more" in every expected last line.
constexpr int badLines = 30;

std::string repeated(const std::string& line) {
    std::string text;
    for (int i = 0; i < badLines; ++i)
        text += line;
    return text;
}

TEST(FileErrors, EveryReaderShowsTwentyProblemsAndCountsTheRest) {
    testing_support::TempAssets assets;
    World world(assets.root());
    // Every state has an fps of 0, which gives one problem per state.
    nlohmann::json states = nlohmann::json::object();
    for (int i = 0; i < badLines; ++i)
        states["s" + std::to_string(i)] = {{"fps", 0}};
    // The keys differ because TOML does not allow a key twice: a repeated one would be a syntax
    // error, not thirty unknown keys.
    std::string unknownKeys;
    for (int i = 0; i < badLines; ++i)
        unknownKeys += "key" + std::to_string(i) + " = 1\n";

    // Wraps readers with different signatures in one call that returns just their messages.
    struct Case {
        const char* reader;
        std::function<std::vector<std::string>()> read;
        std::string lastLine;
    };
    const std::vector<Case> cases{
        {"input script",
         [] {
             std::vector<std::string> errors;
             parseInputScript(repeated("0 frobnicate\n"), "flood.input", errors);
             return errors;
         },
         "flood.input: and 10 more errors"},
        {"pixel art",
         [] {
             std::vector<std::string> errors;
             parseArt(repeated("frobnicate\n"), "flood.art", errors);
             return errors;
         },
         "flood.art: and 10 more errors"},
        {"sound effects",
         [] {
             std::vector<std::string> errors;
             // The valid first line opens a sound, so each line after it is a bad field of that
             // sound.
             parseEffects("sound coin\n" + repeated("wave frobnicate\n"), "flood.sfx", errors);
             return errors;
         },
         "flood.sfx: and 10 more errors"},
        {"animation set",
         [&] {
             std::vector<std::string> errors;
             // The default names a state that exists, so it adds no problem of its own.
             AnimationSet::parse({{"default", "s0"}, {"states", states}}, "Animations/Flood", world.assets(),
                                 errors);
             return errors;
         },
         "Animations/Flood.json: and 10 more errors"},
        {"settings",
         [&] {
             // Unknown settings are warnings, not errors, and the counting line says so.
             SettingsReport report;
             Settings::parse(unknownKeys, "flood.toml", report);
             return report.warnings;
         },
         "flood.toml: and 10 more warnings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        const std::vector<std::string> errors = c.read();
        // Twenty problems and the counting line. This must be an ASSERT, since index 19 is read
        // below.
        ASSERT_EQ(errors.size(), 21u);
        EXPECT_EQ(errors.back(), c.lastLine);
        // The text before the colon is the file's name, and rfind from position 0 gives 0 only if
        // the message starts with it. So the twentieth entry is still a message about that file.
        EXPECT_EQ(errors[19].rfind(c.lastLine.substr(0, c.lastLine.find(':')), 0), 0u) << errors[19];
    }
}

} // namespace
} // namespace engine
