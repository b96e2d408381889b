/*
 * Checks how settings are read from TOML, what is reported about bad input, and how they are
 * printed. A test hands a file to Settings::load or text to Settings::parse along with a new
 * SettingsReport, then compares the returned Settings with a default one that holds just the
 * expected changes. Bad values and unknown keys cost only themselves, while a syntax error costs
 * the whole text. Most messages are compared word for word, so rewording one means changing it
 * here too.
 */
#include "engine/prefs/Settings.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <toml++/toml.h>

namespace {

namespace fs = std::filesystem;
using engine::Settings;
using engine::SettingsReport;
using Strings = std::vector<std::string>;

// Gives each test a directory of its own, so tests that write files of the same name do not meet,
// even when they run in parallel.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp needs the six X's at the end and overwrites them in place, so the pattern has to
        // be a writable string. For the same reason dir is set only after the call, when the real
        // name is known.
        std::string pattern = (fs::temp_directory_path() / "settings-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    // remove_all also deletes what the test wrote; a plain fs::remove refuses a directory that is
    // not empty.
    void TearDown() override { fs::remove_all(dir); }

    // The stream is a temporary that dies at the end of its statement. That flushes and closes the
    // file, so the returned path can be loaded at once. A second write to the same name replaces
    // the text.
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return dir / name;
    }

    fs::path dir;
};

// The caller decides whether a missing file counts as an error. Whatever it decides, the settings
// come back as defaults and nothing goes into the warnings.
TEST_F(SettingsTest, MissingFileGivesDefaultsAndIsAnErrorOnlyWhenRequired) {
    const fs::path missing = dir / "none.toml";
    struct Case {
        fs::path file;
        Settings::Missing missing;
        Strings errors;
    };
    // The last case passes the test directory itself. It exists, so the message has to be about
    // the kind of file and not about a file that was not found.
    const Case cases[] = {
        {missing, Settings::Missing::useDefaults, {}},
        {missing, Settings::Missing::isError, {missing.string() + ": settings file not found"}},
        {dir,
         Settings::Missing::isError,
         {dir.string() + ": cannot read the settings file: not a regular file"}},
    };
    for (const Case& c : cases) {
        // A new report for each case keeps the messages of one out of the comparison for the next.
        SettingsReport report;
        EXPECT_EQ(Settings::load(c.file, c.missing, report), Settings{});
        EXPECT_EQ(report.errors, c.errors);
        EXPECT_TRUE(report.warnings.empty());
    }
}

// Ties the shipped settings file to the code. Changing a default, or adding a key to
// Settings::keys(), fails here until the file has the same value and a comment for it. A key the
// code does not know would show up as a warning.
TEST_F(SettingsTest, DocumentedFileHoldsEveryKeyWithACommentAndTheDefaults) {
    // EW_SOURCE_DIR has to expand to a string literal, because the compiler joins it with the
    // literal that follows.
    const fs::path documented = EW_SOURCE_DIR "/Assets/settings.toml";
    SettingsReport report;
    EXPECT_EQ(Settings::load(documented, Settings::Missing::isError, report), Settings{});
    EXPECT_EQ(report.errors, Strings{});
    EXPECT_EQ(report.warnings, Strings{});

    // The file is parsed a second time, straight with the library, because the check below needs
    // the line on which each value stands.
    const toml::table document = toml::parse_file(documented.string());
    Strings lines;
    std::ifstream in(documented);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    for (std::string_view key : Settings::keys()) {
        // at_path follows a dotted key such as ads.mode down through the tables, and node() is
        // null when nothing is there. The ASSERT below is needed because the node is dereferenced
        // right after it.
        const toml::node* node = document.at_path(key).node();
        ASSERT_NE(node, nullptr) << key << " is not documented";
        const auto line = node->source().begin.line; // 1-based, so lines[line - 2] is the line above
        ASSERT_GE(line, 2u);
        // Only the line directly above counts, and its # must be the first character. A blank line
        // between comment and key fails, and so does an indented comment.
        EXPECT_TRUE(lines[line - 2].starts_with("#")) << key << " has no comment above it";
    }
}

// Values such as fill_rate (default 0.9) and test_mode (default true) differ from their defaults,
// so a key that is accepted but not stored in its field is noticed.
TEST_F(SettingsTest, FullFileSetsEverySetting) {
    // ca_file must name an existing file, so one is made first. Its text is no real certificate,
    // which shows that loading does not look at the contents.
    const fs::path ca = write("ca.pem", "certificate");
    const fs::path file = write("settings.toml", R"([highscore]
address = "https://scores.example.org:8443"
path = "/api/scores"
query_value = "0123456789"
app_token = "00112233445566778899aabbccddeeffAABBCCDD"
ca_file = ")" + ca.string() + R"("
[display]
renderer = "software"
[ads]
mode = "simulated"
test_mode = false
interstitial_unit = "i-2"
rewarded_unit = "r-2"
test_unit = "t-2"
fill_rate = 1
load_delay = 2.5
failure_rate = 0.25
[links]
store_page = "https://store.example.org/app"
video_page = "http://videos.example.org/channel"
)");
    Settings expected;
    expected.highscoreAddress = "https://scores.example.org:8443";
    expected.highscorePath = "/api/scores";
    expected.highscoreQueryValue = "0123456789";
    expected.highscoreAppToken = "00112233445566778899aabbccddeeffAABBCCDD";
    expected.highscoreCaFile = ca.string();
    expected.displayRenderer = "software";
    expected.adsMode = "simulated";
    expected.adsTestMode = false;
    expected.adsInterstitialUnit = "i-2";
    expected.adsRewardedUnit = "r-2";
    expected.adsTestUnit = "t-2";
    expected.adsFillRate = 1;
    expected.adsLoadDelay = 2.5;
    expected.adsFailureRate = 0.25;
    expected.storePageAddress = "https://store.example.org/app";
    expected.videoPageAddress = "http://videos.example.org/channel";

    SettingsReport report;
    EXPECT_EQ(Settings::load(file, Settings::Missing::isError, report), expected);
    EXPECT_EQ(report.errors, Strings{});
    EXPECT_EQ(report.warnings, Strings{});
}

// Every case puts its bad lines after one good line. The errors must match exactly, the good line
// must still take effect and the bad keys must keep their defaults.
TEST_F(SettingsTest, BadValueIsReportedAndKeepsItsDefaultWhileTheRestLoads) {
    struct Case {
        const char* lines; // from line 2 of the file; line 1 sets links.video_page
        Strings errors;
    };
    // A std::string, so that + works on the literals in the table. Neighbouring literals are
    // joined by the compiler first, and this ending is added to the result.
    const std::string keep = "; keeping the default";
    const Case cases[] = {
        {"ads.fill_rate = 1.5", {"test.toml:2: ads.fill_rate: must be from 0 to 1" + keep}},
        {"ads.load_delay = nan", {"test.toml:2: ads.load_delay: must be from 0 to 60" + keep}},
        {"ads.failure_rate = \"low\"",
         {"test.toml:2: ads.failure_rate: expected a number, found text" + keep}},
        {"ads.test_mode = \"yes\"",
         {"test.toml:2: ads.test_mode: expected true or false, found text" + keep}},
        {"ads.mode = \"sometimes\"", {"test.toml:2: ads.mode: must be \"off\" or \"simulated\"" + keep}},
        {"display.renderer = \"gpu\"",
         {"test.toml:2: display.renderer: must be \"auto\", \"software\" or \"accelerated\"" + keep}},
        {"ads.test_unit = \"\"",
         {"test.toml:2: ads.test_unit: must be a non-empty id without spaces" + keep}},
        {"[ads.mode]\nkind = 1", {"test.toml:2: ads.mode: expected text in quotes, found a table" + keep}},
        {"highscore.query_value = 8472359473",
         {"test.toml:2: highscore.query_value: expected text in quotes, found a whole number" + keep}},
        {"highscore.query_value = \"84723\"",
         {"test.toml:2: highscore.query_value: must be exactly 10 decimal digits" + keep}},
        {"highscore.app_token = \"not-the-token\"",
         {"test.toml:2: highscore.app_token: must be exactly 40 hexadecimal digits" + keep}},
        {"highscore.address = \"http://scores.example.org\"",
         {"test.toml:2: highscore.address: plain http:// is allowed only for this machine (127.0.0.1, "
          "localhost, [::1]); use https://" +
          keep}},
        {"highscore.address = \"https://scores.example.org/api\"",
         {"test.toml:2: highscore.address: must be https:// and a host with an optional port, nothing after "
          "it" +
          keep}},
        {"highscore.address = \"ftp://127.0.0.1\"",
         {"test.toml:2: highscore.address: must be https:// and a host with an optional port, nothing after "
          "it" +
          keep}},
        {"highscore.path = \"api/scores\"",
         {"test.toml:2: highscore.path: must start with / and hold no spaces, ? or #" + keep}},
        {"highscore.ca_file = \"/no/such/ca.pem\"",
         {"test.toml:2: highscore.ca_file: must name an existing certificate file, or be empty for the "
          "system's certificates" +
          keep}},
        {"links.store_page = \"file:///etc/passwd\"",
         {"test.toml:2: links.store_page: must be an https:// or http:// address" + keep}},
        // Reported in file order, not in key order.
        {"highscore.query_value = \"1\"\nads.mode = \"on\"\nads.fill_rate = -1",
         {"test.toml:2: highscore.query_value: must be exactly 10 decimal digits" + keep,
          "test.toml:3: ads.mode: must be \"off\" or \"simulated\"" + keep,
          "test.toml:4: ads.fill_rate: must be from 0 to 1" + keep}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        SettingsReport report;
        const Settings loaded = Settings::parse(
            std::string("links.video_page = \"https://v.example.org\"\n") + c.lines, "test.toml", report);
        EXPECT_EQ(report.errors, c.errors);
        EXPECT_EQ(report.warnings, Strings{});
        Settings expected;
        expected.videoPageAddress = "https://v.example.org";
        EXPECT_EQ(loaded, expected);
    }
}

TEST_F(SettingsTest, SyntaxErrorNamesItsPlaceAndKeepsEveryDefault) {
    SettingsReport report;
    EXPECT_EQ(Settings::parse("[ads]\nmode = \"simulated\"\nfill_rate = = 2\n", "test.toml", report),
              Settings{});
    // Must be an ASSERT, because errors[0] is read below. Only the start, the "syntax error" part
    // and the end of the message are fixed; the detail between them may vary.
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_TRUE(report.errors[0].starts_with("test.toml:3:")) << report.errors[0];
    EXPECT_NE(report.errors[0].find(": syntax error: "), std::string::npos) << report.errors[0];
    EXPECT_TRUE(report.errors[0].ends_with("; every setting keeps its default")) << report.errors[0];
}

TEST_F(SettingsTest, UnknownKeysAreWarnedAbout) {
    SettingsReport report;
    const Settings loaded = Settings::parse("ads.fil_rate = 0.5\nads.mode = \"simulated\"\n"
                                            "[highscor]\naddress = \"https://x.example.org\"\n",
                                            "test.toml", report);
    EXPECT_EQ(report.warnings,
              (Strings{"test.toml:1: ads.fil_rate: unknown setting, ignored (check the spelling)",
                       "test.toml:4: highscor.address: unknown setting, ignored (check the "
                       "spelling)"}));
    EXPECT_EQ(report.errors, Strings{});
    Settings expected;
    expected.adsMode = "simulated";
    EXPECT_EQ(loaded, expected);
}

// Fixes the order, the quoting and the number format of describe(). Hidden settings still tell
// whether they hold anything: the untouched interstitial unit prints as set, the cleared rewarded
// unit as not set.
TEST_F(SettingsTest, DescribeShowsEverySettingButHidesSecrets) {
    Settings settings;
    settings.adsRewardedUnit.clear();
    settings.adsTestUnit = "say \"hi\"\n";
    EXPECT_EQ(settings.describe(), "highscore.address = \"http://127.0.0.1:8765\"\n"
                                   "highscore.path = \"/VellmoorApi/api/Visitors/GetHightScore_3\"\n"
                                   "highscore.query_value = \"8472359473\"\n"
                                   "highscore.app_token = (set, hidden)\n"
                                   "highscore.ca_file = \"\"\n"
                                   "display.renderer = \"auto\"\n"
                                   "ads.mode = \"off\"\n"
                                   "ads.test_mode = true\n"
                                   "ads.interstitial_unit = (set, hidden)\n"
                                   "ads.rewarded_unit = (not set)\n"
                                   "ads.test_unit = \"say \\\"hi\\\"\\u000a\"\n"
                                   "ads.fill_rate = 0.9\n"
                                   "ads.load_delay = 0.5\n"
                                   "ads.failure_rate = 0\n"
                                   "links.store_page = \"https://example.com/eightworlds/store\"\n"
                                   "links.video_page = \"https://example.com/eightworlds/videos\"\n");
}

} // namespace
