/*
 * Turns the program's arguments into an options record, and supplies the help text and a default
 * content folder. parseCommandLine() looks each name up in two tables, one of plain flags and one
 * of options with a value. A value handler writes straight into the result and returns an error
 * text, empty on success. Parsing stops at the first error, leaving the options read so far in
 * place. The help text is written by hand, so a new option has to be added both there and to a
 * table.
 */
#include "engine/app/CommandLine.hpp"

#include "engine/core/Log.hpp"

#include <charconv>
#include <functional>
#include <map>
#include <sstream>

namespace engine {

namespace {

// from_chars takes no leading space or plus sign and reports overflow as an error, and comparing
// end refuses leftovers. So "12" gives 12, while "", "12x" and "-1" give nothing. Both bounds are
// inclusive.
std::optional<std::uint64_t> wholeNumber(const std::string& text, std::uint64_t min, std::uint64_t max) {
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max)
        return std::nullopt;
    return v;
}

std::optional<double> realNumber(const std::string& text, double min, double max) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars also reads "nan". Comparisons with NaN are false, so the range test is a
    // negation; testing v < min || v > max would let it through.
    if (ec != std::errc() || end != text.data() + text.size() || !(v >= min && v <= max))
        return std::nullopt;
    return v;
}

} // namespace

std::string usage() {
    return R"(Usage: eightworlds [options]

Plays Eight Worlds. With no options it opens a window on the main menu.

  --scene NAME           start in this scene of the build list (default: the first, "Main Menu")
  --headless             draw offscreen, open no window
  --frames N             stop after N frames
  --seconds S            stop after S seconds of game time
  --fps F                fixed frame time of 1/F seconds (headless runs default to 60)
  --seed N               seed of the random generator (runs with the same seed and input repeat)
  --size WxH             window or offscreen size in pixels (default 1280x720)
  --assets DIR           content folder (default: the repo's Assets/)
  --content DIR          more content laid over it: its scenes join the build list and its files are
                         found first (tests/content holds the test scenes); may be repeated
  --input FILE           play a timed input script
  --record FILE          record this run's input as a script
  --screenshot FILE.png  save what is shown at exit
  --screenshot-frames L  also save FILE-N.png at each frame N of the comma-separated list L
  --prefs FILE           preference store (default: $XDG_DATA_HOME/eightworlds/prefs.sqlite)
  --config FILE          settings file (default: $XDG_CONFIG_HOME/eightworlds/settings.toml, if any)
  --phone                behave as a phone: on-screen sticks, the mouse acts as a finger
  --ads off|simulated    advertising: none (default) or a simulated network
  --report FILE.json     write a summary of the run at exit
  --check                check every scene and template file, report every error, exit 1 on any
  --log-level LEVEL      debug, info, warning, error or off (default info)
  --help                 show this text
)";
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine result;
    Options& o = result.options;
    using Handler = std::function<std::string(const std::string&)>;
    // Accepts any text, even an empty one. The handler keeps a reference into result.options, so
    // it must not outlive this call.
    auto path = [](std::filesystem::path& out) {
        return Handler([&out](const std::string& v) {
            out = v;
            return std::string();
        });
    };
    const std::map<std::string, Handler> withValue{
        {"--scene",
         [&](const std::string& v) -> std::string {
             o.scene = v;
             return v.empty() ? std::string("expected a scene name") : std::string();
         }},
        {"--frames",
         [&](const std::string& v) -> std::string {
             o.frames = wholeNumber(v, 1, 1'000'000'000);
             return o.frames ? "" : "expected a whole number above 0, got \"" + v + "\"";
         }},
        {"--seconds",
         [&](const std::string& v) -> std::string {
             o.seconds = realNumber(v, 1e-3, 1e7);
             return o.seconds ? "" : "expected a number of seconds above 0, got \"" + v + "\"";
         }},
        {"--fps",
         [&](const std::string& v) -> std::string {
             o.fps = realNumber(v, 1, 1000);
             return o.fps ? "" : "expected frames per second from 1 to 1000, got \"" + v + "\"";
         }},
        {"--seed",
         [&](const std::string& v) -> std::string {
             // The option is empty when no seed is given, so a seed of 0 stays distinct from none.
             o.seed = wholeNumber(v, 0, UINT64_MAX);
             return o.seed ? "" : "expected a whole number, got \"" + v + "\"";
         }},
        {"--size",
         [&](const std::string& v) -> std::string {
             // Splits at the first x: "1280x720" gives 1280 and 720, while "1280x720x2" fails
             // because "720x2" is not a whole number. The sizes are stored only when both are
             // good, and the upper bound keeps the casts to int in range.
             auto x = v.find('x');
             auto w = x == std::string::npos ? std::nullopt : wholeNumber(v.substr(0, x), 16, 16384);
             auto h = x == std::string::npos ? std::nullopt : wholeNumber(v.substr(x + 1), 16, 16384);
             if (!w || !h)
                 return "expected WIDTHxHEIGHT in pixels (16 to 16384), got \"" + v + "\"";
             o.width = static_cast<int>(*w);
             o.height = static_cast<int>(*h);
             return std::string();
         }},
        {"--assets", path(o.assets)},
        {"--content",
         [&](const std::string& v) -> std::string {
             // Appends, so repeated options add folders in the order given; for the other options
             // with a value the last one counts.
             o.content.emplace_back(v);
             return v.empty() ? "expected a folder" : "";
         }},
        {"--input", path(o.input)},
        {"--record", path(o.record)},
        {"--screenshot", path(o.screenshot)},
        {"--screenshot-frames",
         [&](const std::string& v) -> std::string {
             std::stringstream list(v);
             std::string item;
             o.screenshotFrames.clear();
             // "1,5,10" gives three frames. An empty item as in "1,,3" is refused, a single comma
             // at the end adds nothing, and an empty value leaves the list empty for the check
             // below.
             while (std::getline(list, item, ',')) {
                 auto n = wholeNumber(item, 1, 1'000'000'000);
                 if (!n)
                     return "expected frame numbers separated by commas, got \"" + v + "\"";
                 o.screenshotFrames.push_back(*n);
             }
             return std::string(o.screenshotFrames.empty() ? "expected frame numbers separated by commas"
                                                           : "");
         }},
        {"--prefs", path(o.prefs)},
        {"--config", path(o.config)},
        {"--report", path(o.report)},
        {"--ads",
         [&](const std::string& v) -> std::string {
             o.ads = v;
             return v == "off" || v == "simulated" ? "" : "expected off or simulated, got \"" + v + "\"";
         }},
        {"--log-level",
         [&](const std::string& v) -> std::string {
             o.logLevel = v;
             // Only the success of the parse matters here; the options keep the level as text.
             log::Level unused;
             return log::parseLevel(v, unused)
                        ? ""
                        : "expected debug, info, warning, error or off, got \"" + v + "\"";
         }},
    };
    const std::map<std::string, bool*> flags{
        {"--headless", &o.headless}, {"--phone", &o.phone}, {"--check", &o.check}, {"--help", &o.help}};

    // args must not include the program name, as the very first entry is read as an option.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool inlineValue = false;
        // Splits at the first equals sign, so the value may contain more: "--input=a=b" gives
        // "--input" and "a=b".
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        // A flag with an inline value, such as "--headless=1", is passed over here, is not in the
        // other table either, and so ends as an unknown option.
        if (auto f = flags.find(arg); f != flags.end() && !inlineValue) {
            *f->second = true;
            continue;
        }
        auto h = withValue.find(arg);
        if (h == withValue.end()) {
            result.error = "unknown option \"" + args[i] + "\" (see --help)";
            return result;
        }
        // Tests inlineValue, not whether value is empty: "--scene=" has a value, which its handler
        // refuses, and must not swallow the next argument.
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                result.error = arg + " needs a value (see --help)";
                return result;
            }
            value = args[++i];
        }
        if (std::string e = h->second(value); !e.empty()) {
            result.error = arg + ": " + e;
            return result;
        }
    }
    // Rules between options wait until all are read, so their order on the command line does not
    // matter.
    if (o.frames && o.seconds)
        result.error = "give --frames or --seconds, not both";
    else if (!o.screenshotFrames.empty() && o.screenshot.empty())
        result.error = "--screenshot-frames needs --screenshot FILE.png to name the pictures";
    return result;
}

std::filesystem::path defaultAssetsDir(const std::filesystem::path& executable) {
    // EW_SOURCE_DIR is fixed when the program is built, so this finds the content only where that
    // source tree still exists.
    std::filesystem::path source = std::filesystem::path(EW_SOURCE_DIR) / "Assets";
    if (std::filesystem::exists(source / "Scenes" / "build.json"))
        return source;
    // Expects the program's folder to sit beside share: /opt/ew/bin/game gives
    // /opt/ew/bin/../share/eightworlds/Assets. This path is returned without testing that it
    // exists.
    return executable.parent_path() / ".." / "share" / "eightworlds" / "Assets";
}

} // namespace engine
