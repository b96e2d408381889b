// The bodies of the whole-game run fixture, compiled once for every test program: each reads a JSON
// report, and the JSON parser is among the costliest code to compile.
#include "support/StageRun.hpp"

namespace testing_support {

nlohmann::json StageRunTest::playFile(const std::string& scene, const std::filesystem::path& input,
                                      double seconds, const std::string& extra) {
    const std::string args = "--assets " + quoted(assets()) + " --scene " + testing_support::quoted(scene) +
                             " --headless --fps 60 --seed 1 --seconds " + std::to_string(seconds) +
                             " --input " + quoted(input) + " --prefs " + quoted(prefs) + " --report " +
                             quoted(report) + " " + extra;
    std::string err;
    EXPECT_EQ(runTestGame(args, err), 0) << err;
    std::ifstream in(report);
    nlohmann::json out = nlohmann::json::parse(in, nullptr, false);
    EXPECT_FALSE(out.is_discarded()) << err;
    std::filesystem::remove(report);
    return out;
}

nlohmann::json StageRunTest::playTo(const std::string& scene, const std::string& input,
                                    const std::string& checkpoint, const std::string& extra) {
    std::ifstream in(std::filesystem::path(EW_TEST_DIR) / "input" / input);
    std::string text, line;
    bool found = checkpoint.empty();
    while (std::getline(in, line)) {
        if (!checkpoint.empty() && line == "# checkpoint " + checkpoint) {
            found = true;
            break;
        }
        // The cut copy lives elsewhere: an included script is named by its full path.
        const std::size_t include = line.find("include ");
        if (include != std::string::npos && line.find('#') > include)
            line.insert(include + 8, std::string(EW_TEST_DIR) + "/input/");
        text += line + "\n";
    }
    EXPECT_TRUE(found) << input << " has no line \"# checkpoint " << checkpoint << "\"";
    // Under its own name, so a wait that runs out is reported as the script's own line.
    const std::filesystem::path cut = dir / ("to-" + (checkpoint.empty() ? "end" : checkpoint)) / input;
    std::filesystem::create_directories(cut.parent_path());
    std::ofstream(cut) << text << (checkpoint.empty() ? "after 1 s quit\n" : "quit\n");
    return playFile(scene, cut, runLimitSeconds, extra);
}

} // namespace testing_support
