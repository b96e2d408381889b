/*
 * Turns a small line-based text language into a list of timed input events, plays such a list into
 * an Input object frame by frame, and records live input back into the same language. Parsing goes
 * from lines to words to one InputEvent per action; a bad line is reported and dropped while the
 * rest goes on. The player walks the list strictly in order: each call to apply runs the events
 * that are due and stops at the first that is not, so a waiting event holds back all that follow.
 * Taps and clicks are split over two frames through a list of pending releases. The recorder
 * merges moves within a frame and writes absolute times rounded down, so that playback does not
 * lag the recording.
 */
#include "engine/input/InputScript.hpp"

#include "engine/core/FileErrors.hpp"
#include "engine/core/Log.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

using Words = std::vector<std::string_view>;
using Type = InputEvent::Type;

// Words of a line; a word in double quotes may hold spaces ("Main Camera") and is returned without them.
Words splitWords(std::string_view line) {
    Words words;
    std::size_t i = 0;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < line.size()) {
        while (i < line.size() && space(line[i]))
            ++i;
        // A quote counts only at the start of a word. Without a closing quote, find gives npos,
        // the word runs to the end of the line, and i lands past the end, which stops the loop. A
        // pair of quotes with nothing between them yields an empty word, so callers can't assume
        // that a word has a first character.
        if (i < line.size() && line[i] == '"') {
            std::size_t close = std::min(line.find('"', i + 1), line.size());
            words.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        std::size_t start = i;
        while (i < line.size() && !space(line[i]))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Accepts a word only if the number uses up all of it: "1.5" passes, while "1.5x", "+1" and an
// empty word give nullopt. from_chars also reports values too large for T, and it ignores the
// locale, so the decimal mark stays a point.
template <class T> std::optional<T> readNumber(std::string_view word) {
    T value{};
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    if (ec != std::errc{} || ptr != end)
        return std::nullopt;
    // from_chars accepts "inf" and "nan" for floating types; they are refused here because they
    // would slip through or upset the range checks made later.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value))
            return std::nullopt;
    return value;
}

// The word in single quotes. (Built by appending: g++ 12 at -O2 misreports "'" + string as overlapping.)
std::string quoted(std::string_view word) {
    std::string out = "'";
    out += word;
    out += '\'';
    return out;
}

// Reads the command words (after the time) into event; returns an error message, empty when fine.
std::string parseCommand(const Words& w, InputEvent& event) {
    // The caller must pass at least one word. On an error the event may already be partly filled,
    // so it must be dropped, as parseLines does.
    std::string_view command = w[0];
    // Reads the screen point in w[i], w[i + 1].
    auto point = [&](std::size_t i) -> std::string {
        // Neither index is checked here: each caller tests the word count before it calls point.
        auto x = readNumber<float>(w[i]);
        auto y = readNumber<float>(w[i + 1]);
        if (!x || !y)
            return "bad number " + quoted(w[x ? i + 1 : i]);
        // Names the first of the two words that failed: w[i] if x is bad, otherwise w[i + 1].
        event.position = {*x, *y};
        return {};
    };
    if (command == "press" || command == "release") {
        if (w.size() != 2)
            return "expected '" + std::string(command) + " KEY'";
        auto key = keyFromName(w[1]);
        if (!key)
            return "unknown key " + quoted(w[1]);
        event.type = command == "press" ? Type::press : Type::release;
        event.key = *key;
        return {};
    }
    if (command == "tap" || command == "click") {
        if (w.size() != 3)
            return "expected '" + std::string(command) + " X Y'";
        event.type = command == "tap" ? Type::tap : Type::click;
        return point(1);
    }
    if (command == "touch") {
        const std::string usage = "expected 'touch ID down|move X Y' or 'touch ID up [X Y]'";
        if (w.size() < 3)
            return usage;
        auto finger = readNumber<int>(w[1]);
        if (!finger || *finger < 0)
            return "bad finger id " + quoted(w[1]) + " (0 or more)";
        event.fingerId = *finger;
        std::string_view action = w[2];
        // An "up" without coordinates has no position of its own; keepPosition tells the player to
        // lift the finger where it currently is.
        if (action == "up" && w.size() == 3) {
            event.type = Type::touchUp;
            event.keepPosition = true;
            return {};
        }
        // Past this point the line has exactly five words, so point(3) can read w[3] and w[4].
        if ((action != "down" && action != "move" && action != "up") || w.size() != 5)
            return usage;
        event.type = action == "down" ? Type::touchDown : action == "move" ? Type::touchMove : Type::touchUp;
        return point(3);
    }
    if (command == "mouse") {
        const std::string usage = "expected 'mouse down|move|up X Y'";
        if (w.size() != 4)
            return usage;
        std::string_view action = w[1];
        if (action == "down")
            event.type = Type::mouseDown;
        else if (action == "move")
            event.type = Type::mouseMove;
        else if (action == "up")
            event.type = Type::mouseUp;
        else
            return usage;
        return point(2);
    }
    if (command == "axis") {
        if (w.size() != 3)
            return "expected 'axis NAME VALUE' or 'axis NAME off'";
        if (!isAxisName(w[1]))
            return "unknown axis " + quoted(w[1]) + " (Horizontal, Vertical, Jump)";
        event.axis = std::string(w[1]);
        if (w[2] == "off") {
            event.type = Type::axisOff;
            return {};
        }
        auto value = readNumber<float>(w[2]);
        if (!value)
            return "bad number " + quoted(w[2]);
        if (*value < -1 || *value > 1)
            return "axis value " + quoted(w[2]) + " is outside -1..1";
        event.type = Type::axis;
        event.value = *value;
        return {};
    }
    if (command == "pad") {
        const std::string usage =
            "expected 'pad attach', 'pad detach', 'pad press|release BUTTON' or 'pad stick X Y'";
        if (w.size() < 2)
            return usage;
        std::string_view action = w[1];
        if ((action == "attach" || action == "detach") && w.size() == 2) {
            event.type = action == "attach" ? Type::padAttach : Type::padDetach;
            return {};
        }
        if ((action == "press" || action == "release") && w.size() == 3) {
            auto button = gamepadButtonFromName(w[2]);
            if (!button)
                return "unknown gamepad button " + quoted(w[2]) + " (a, b, start, up, down, left, right)";
            event.type = action == "press" ? Type::padPress : Type::padRelease;
            event.button = *button;
            return {};
        }
        if (action != "stick" || w.size() != 4)
            return usage;
        // The stick shares the position field with screen points, so its range is checked after
        // point has filled it. Each coordinate is limited on its own: 1 1 is accepted although its
        // length is above 1.
        if (std::string error = point(2); !error.empty())
            return error;
        if (std::abs(event.position.x) > 1 || std::abs(event.position.y) > 1)
            return "stick values must lie in -1..1";
        event.type = Type::padStick;
        return {};
    }
    if (command == "quit") {
        if (w.size() != 1)
            return "expected 'quit'";
        event.type = Type::quit;
        return {};
    }
    return "unknown command " + quoted(command) +
           " (press, release, hold, tap, touch, click, mouse, axis, pad, quit)";
}

using Compare = InputCondition::Compare;

// Decides whether a line may start without a timing. A new command must be added here as well as
// to parseCommand, or it will work only after a time, after or when. hold and include are listed
// here but handled in parseLines.
bool isCommand(std::string_view word) {
    static constexpr std::string_view commands[] = {"press", "release", "tap",  "touch", "click",  "mouse",
                                                    "axis",  "pad",     "quit", "hold",  "include"};
    return std::find(std::begin(commands), std::end(commands), word) != std::end(commands);
}

std::optional<Compare> readCompare(std::string_view word) {
    static constexpr std::pair<std::string_view, Compare> names[] = {
        {"<", Compare::less},    {"<=", Compare::lessOrEqual},
        {">", Compare::greater}, {">=", Compare::greaterOrEqual},
        {"==", Compare::equal},  {"!=", Compare::notEqual}};
    for (auto& [name, compare] : names)
        if (word == name)
            return compare;
    return std::nullopt;
}

// Joins the words in [from, to) and puts quotes back around those with a space, so that a message
// shows the condition much as it was written: "Main Camera" stays one quoted name.
std::string joined(const Words& w, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from)
            out += ' ';
        const bool spaced = w[i].find(' ') != std::string_view::npos;
        out += spaced ? "\"" + std::string(w[i]) + "\"" : std::string(w[i]);
    }
    return out;
}

// Reads the condition that starts at w[i]; i moves past it. Returns an error message, empty when fine.
//   [not] scene NAME | [not] OBJECT VALUE OP NUMBER | [not] OBJECT FLAG | [not] OBJECT touches LAYER
std::string parseCondition(const Words& w, std::size_t& i, InputCondition& c) {
    const std::string usage =
        "expected a condition: OBJECT VALUE OP NUMBER, OBJECT FLAG, OBJECT touches LAYER "
        "or scene NAME (each may start with 'not')";
    // Remembered before "not" is skipped, so the text kept for messages includes it.
    const std::size_t start = i;
    if (i < w.size() && w[i] == "not") {
        c.negate = true;
        ++i;
    }
    // Every form needs at least two words here: scene NAME, or an object and a second word.
    if (i + 1 >= w.size())
        return usage;
    if (w[i] == "scene") {
        c.kind = InputCondition::Kind::scene;
        c.object = std::string(w[i + 1]);
        i += 2;
    } else {
        c.object = std::string(w[i]);
        c.name = std::string(w[i + 1]);
        i += 2;
        // "touches" was read as the name; here it gives way to the layer, so for this kind c.name
        // holds the layer.
        if (c.name == "touches") {
            if (i >= w.size())
                return "expected 'OBJECT touches LAYER'";
            c.kind = InputCondition::Kind::touches;
            c.name = std::string(w[i++]);
        } else if (auto compare = i < w.size() ? readCompare(w[i]) : std::nullopt) {
            auto number = i + 1 < w.size() ? readNumber<double>(w[i + 1]) : std::nullopt;
            if (!number)
                return "expected a number after " + quoted(w[i]);
            c.kind = InputCondition::Kind::value;
            c.compare = *compare;
            c.number = *number;
            i += 2;
        } else {
            c.kind = InputCondition::Kind::flag;
        }
    }
    c.text = joined(w, start, i);
    return {};
}

// to_chars writes the shortest text that reads back as the same float, so positions and axis
// values survive a trip through a script unchanged. It adds no terminating zero, hence the
// explicit end.
std::string formatFloat(float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Rounds down to 0.1 ms, so a recorded line is never later than the frame it was recorded in.
std::string formatTime(double seconds) {
    char buffer[32];
    // For 1.23456 the product is 12345.6, floored to 12345, which prints as 1.2345.
    double floored = std::floor(seconds * 10000) / 10000;
    std::snprintf(buffer, sizeof buffer, "%.4f", floored);
    // The multiplication can round up to the next whole step, and the printed text would then read
    // back as later than seconds. Parsing the text again catches this, and one more step of 0.0001
    // is taken off.
    if (*readNumber<double>(buffer) > seconds)
        std::snprintf(buffer, sizeof buffer, "%.4f", floored - 0.0001);
    return buffer;
}

} // namespace

// Compares exactly, with no tolerance for == and !=. The condition's negate is not applied here;
// InputPlayer::due does that to the final result.
bool InputCondition::passes(double value) const {
    switch (compare) {
    case Compare::less:
        return value < number;
    case Compare::lessOrEqual:
        return value <= number;
    case Compare::greater:
        return value > number;
    case Compare::greaterOrEqual:
        return value >= number;
    case Compare::equal:
        return value == number;
    case Compare::notEqual:
        return value != number;
    }
    return false;
}

namespace {

// Deep enough for any real use; a file that includes itself stops here.
constexpr int maxIncludeDepth = 8;

// Returns nullopt if the file can't be opened; an empty file gives an empty string. Binary mode
// leaves any '\r' in place, and splitWords treats it as a space.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Adds the lines of one file to the script; its timed lines count from origin `origin`.
void parseLines(std::string_view text, const std::string& fileName, int origin, int depth,
                InputScript& script, std::vector<std::string>& errors) {
    FileErrors problems(errors, fileName);
    // The last time and the timeout belong to this one file: an included file starts again at 0
    // and 20 s, and what it sets does not reach the file that includes it.
    double lastTime = 0;
    double timeout = 20;
    int lineNumber = 0;
    std::size_t start = 0;
    // With <= the text after the last newline is handled too, even when it is empty. The loop ends
    // because start becomes size + 1 after the final line.
    while (start <= text.size()) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        line = line.substr(0, line.find('#'));
        Words words = splitWords(line);
        if (words.empty())
            continue;
        auto fail = [&](const std::string& message) {
            problems.add(fileName + ":" + std::to_string(lineNumber) + ": " + message);
        };
        InputEvent event;
        event.file = fileName;
        event.line = lineNumber;
        event.origin = origin;
        // Each event takes a copy of the timeout in force at its line, so a later "timeout" line
        // changes only the lines below it.
        event.timeout = timeout;
        std::size_t i = 1;
        if (words[0] == "timeout") {
            auto seconds = words.size() == 3 && words[2] == "s" ? readNumber<double>(words[1]) : std::nullopt;
            if (!seconds || *seconds <= 0)
                fail("expected 'timeout SECONDS s' (more than 0)");
            else
                timeout = *seconds;
            continue;
        } else if (words[0] == "after") {
            auto seconds = words.size() >= 3 && words[2] == "s" ? readNumber<double>(words[1]) : std::nullopt;
            if (!seconds || *seconds < 0) {
                fail("expected 'after SECONDS s' (0 or more)");
                continue;
            }
            event.timing = InputEvent::Timing::after;
            event.time = *seconds;
            // Skips "after", the number and "s"; the command, if there is one, starts at the
            // fourth word.
            i = 3;
        } else if (words[0] == "when") {
            InputCondition condition;
            // Moves i past the condition, to the first word of the command or to the end of the
            // line.
            std::string error = parseCondition(words, i, condition);
            if (!error.empty()) {
                fail(error);
                continue;
            }
            event.timing = InputEvent::Timing::when;
            event.condition = std::move(condition);
        } else if (auto time = readNumber<double>(words[0]); time && *time >= 0) {
            // Equal times are allowed and run in file order. Only lines with an absolute time take
            // part in this check, because the moment of an after or when line is not known until
            // playback.
            if (*time < lastTime) {
                fail("time " + std::string(words[0]) + " goes backwards (an earlier line is at " +
                     formatTime(lastTime) + ")");
                continue;
            }
            event.time = *time;
        } else if (!words[0].empty() && (std::isdigit(static_cast<unsigned char>(words[0][0])) ||
                                         words[0][0] == '-' || words[0][0] == '.')) {
            // Catches words that look like a time but did not pass as one, such as "-1" or "1.5x",
            // so that the message speaks of the time and not of an unknown command.
            fail("bad time " + quoted(words[0]) + " (seconds, like 1.50)");
            continue;
        } else if (isCommand(words[0])) {
            // No timing: the line runs right after the one before.
            event.timing = InputEvent::Timing::after;
            // There is no timing to skip, so the command begins at the first word.
            i = 0;
        } else {
            fail(quoted(words[0]) +
                 " is neither a time (seconds, like 1.50) nor after, when, timeout or a command");
            continue;
        }
        const Words command(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
        if (command.empty()) {
            // "after 2 s" or a bare condition is a useful pause and becomes a wait event; a lone
            // absolute time is refused.
            if (event.timing == InputEvent::Timing::at) {
                fail("a command must follow the time");
                continue;
            }
            event.type = Type::wait;
            script.events.push_back(std::move(event));
            continue;
        }
        if (command[0] == "include") {
            if (command.size() != 2) {
                fail("expected 'include FILE'");
                continue;
            }
            // The path is taken from the folder of the including file, not from the working
            // directory; an absolute path replaces that folder altogether.
            const std::filesystem::path path = std::filesystem::path(fileName).parent_path() / command[1];
            // The top file has depth 0, so files down to depth 8 are read, and an include found at
            // depth 8 is refused without touching the disk.
            std::optional<std::string> included = depth < maxIncludeDepth ? readFile(path) : std::nullopt;
            if (!included) {
                fail(depth < maxIncludeDepth ? "cannot read " + quoted(std::string_view(path.string()))
                                             : "includes nest too deep (does a file include itself?)");
                continue;
            }
            if (event.timing == InputEvent::Timing::at)
                lastTime = event.time;
            // The include itself becomes a wait event with the line's own timing. When the player
            // runs it, it stores that frame's time under startsOrigin, and the included file's
            // timed lines count from there: an include run at 5 s makes an inner "1.50" due at 6.5
            // s. It must be added before the inner lines, or they would be tested against an
            // origin that is not set yet.
            event.type = Type::wait;
            event.startsOrigin = script.origins++;
            // Added as a copy, not moved, because event.startsOrigin is still needed for the
            // recursive call.
            script.events.push_back(event);
            parseLines(*included, path.string(), event.startsOrigin, depth + 1, script, errors);
            continue;
        }
        if (command[0] == "hold") {
            // A press now and a release once the condition holds.
            std::size_t at = 3;
            InputCondition until;
            auto key = command.size() > 3 && command[2] == "until" ? keyFromName(command[1]) : std::nullopt;
            std::string error =
                key ? parseCondition(command, at, until) : "expected 'hold KEY until CONDITION'";
            // Whatever follows the condition is an error: in "hold KEY until Player grounded now"
            // the condition ends at "grounded" and "now" is left over.
            if (error.empty() && at != command.size())
                error = "unexpected " + quoted(command[at]) + " after the condition";
            if (!error.empty()) {
                fail(error);
                continue;
            }
            event.type = Type::press;
            event.key = *key;
            // Copied before event is moved away, so the release has the same key, file, line and
            // timeout. It sits right behind the press in the list, so events on later lines wait
            // until the key is let go.
            InputEvent release = event;
            release.type = Type::release;
            release.timing = InputEvent::Timing::when;
            release.condition = std::move(until);
            if (event.timing == InputEvent::Timing::at)
                lastTime = event.time;
            script.events.push_back(std::move(event));
            script.events.push_back(std::move(release));
            continue;
        }
        std::string error = parseCommand(command, event);
        if (!error.empty()) {
            fail(error);
            continue;
        }
        // Updated only once the line is known to be good, so a rejected line doesn't make the
        // lines after it seem to go backwards.
        if (event.timing == InputEvent::Timing::at)
            lastTime = event.time;
        script.events.push_back(std::move(event));
    }
}

} // namespace

// Returns the good lines even when others failed, so the caller has to look at errors to learn
// whether the script is complete. fileName appears in messages and is also the base for include
// paths.
InputScript parseInputScript(std::string_view text, std::string_view fileName,
                             std::vector<std::string>& errors) {
    InputScript script{std::string(fileName), {}};
    parseLines(text, script.fileName, 0, 0, script, errors);
    return script;
}

// If the file can't be read, the result is a script with no events plus one entry in errors.
InputScript loadInputScript(const std::filesystem::path& path, std::vector<std::string>& errors) {
    std::optional<std::string> text = readFile(path);
    if (!text) {
        errors.push_back(path.string() + ": cannot read");
        return {path.string(), {}};
    }
    return parseInputScript(*text, path.string(), errors);
}

// Writes an event as a script line with its time in front. Timing, condition and origin are not
// written, so an after or when event would come out as an absolute one; the events made by
// InputRecorder lose nothing by this.
std::string formatInputEvent(const InputEvent& event) {
    std::string point = formatFloat(event.position.x) + " " + formatFloat(event.position.y);
    std::string finger = "touch " + std::to_string(event.fingerId);
    std::string command;
    switch (event.type) {
    case Type::press:
        command = "press " + std::string(keyName(event.key));
        break;
    case Type::release:
        command = "release " + std::string(keyName(event.key));
        break;
    case Type::tap:
        command = "tap " + point;
        break;
    case Type::touchDown:
        command = finger + " down " + point;
        break;
    case Type::touchMove:
        command = finger + " move " + point;
        break;
    case Type::touchUp:
        command = event.keepPosition ? finger + " up" : finger + " up " + point;
        break;
    case Type::click:
        command = "click " + point;
        break;
    case Type::mouseDown:
        command = "mouse down " + point;
        break;
    case Type::mouseMove:
        command = "mouse move " + point;
        break;
    case Type::mouseUp:
        command = "mouse up " + point;
        break;
    case Type::axis:
        command = "axis " + event.axis + " " + formatFloat(event.value);
        break;
    case Type::axisOff:
        command = "axis " + event.axis + " off";
        break;
    case Type::padAttach:
        command = "pad attach";
        break;
    case Type::padDetach:
        command = "pad detach";
        break;
    case Type::padPress:
    case Type::padRelease:
        command = std::string(event.type == Type::padPress ? "pad press " : "pad release ") +
                  std::string(gamepadButtonName(event.button));
        break;
    case Type::padStick:
        command = "pad stick " + point;
        break;
    case Type::quit:
        command = "quit";
        break;
    case Type::wait:
        // A time without a command would be rejected by parseLines, so a wait is written in its
        // "after" form.
        return "after " + formatTime(event.time) + " s";
    }
    return formatTime(event.time) + " " + command;
}

// ---- Playback ------------------------------------------------------------------------------------

void InputPlayer::apply(double time, Input& input, const ConditionReader& read) {
    // Releases left from the last call go first, so a tap or click is held from one call of apply
    // to the next. They are sent even after the script has ended or failed.
    pressedThisFrame_.clear();
    for (const Release& r : pendingReleases_)
        release(r, input);
    pendingReleases_.clear();
    // Rebuilt from the input on each call, so fingers that the script did not put down are counted
    // as well when a tap looks for a free one.
    fingersDown_.clear();
    lowestFreeFinger_ = 0;
    for (int i = 0; i < input.touchCount(); ++i)
        if (input.touch(i).phase != TouchPhase::ended)
            fingerDown(input.touch(i).fingerId);
    const auto& events = script_.events;
    // waitsForNextFrame has to come before due, since due may read a condition and can set
    // failure_ or conditionMet_. Several events can run in one call; a failure set by run or due
    // ends the loop, and later calls run no more events.
    while (next_ < events.size() && failure_.empty() && !waitsForNextFrame(events[next_]) &&
           due(events[next_], time, read)) {
        run(events[next_], input);
        // The origin is the time of the frame that ran the event, not the time asked for in the
        // script.
        if (events[next_].startsOrigin >= 0)
            origins_[events[next_].startsOrigin] = time;
        ++next_;
        // "after" lines count from this frame: if a line for 1.00 s runs in a frame at 1.01 s, a
        // following "after 0.5 s" is due at 1.51 s.
        lastRan_ = time;
        // Cleared so that the next when event has its own condition read.
        conditionMet_ = false;
    }
}

bool InputPlayer::due(const InputEvent& event, double time, const ConditionReader& read) {
    // Frame times are sums of 1/fps: allow for their rounding, so "after 0.5 s" is 30 frames at 60.
    constexpr double slack = 1e-9;
    switch (event.timing) {
    case InputEvent::Timing::at:
        // Times in the top file are compared without slack, which suits recorded lines because
        // formatTime rounds them down. Inside an include the sum with the origin brings rounding,
        // so the slack is added.
        return origins_[event.origin] + event.time <= time + (event.origin ? slack : 0);
    case InputEvent::Timing::after:
        return lastRan_ + event.time <= time + slack;
    case InputEvent::Timing::when:
        break;
    }
    if (conditionMet_)
        return true;
    const std::string where = event.file + ":" + std::to_string(event.line) + ": ";
    const InputCondition& condition = *event.condition;
    ConditionResult result =
        read ? read(condition) : ConditionResult{false, "nothing here can read conditions"};
    // An error means the condition can't be answered at all, so playback fails at once instead of
    // waiting for the timeout.
    if (!result.error.empty()) {
        failure_ = where + result.error;
        return false;
    }
    // The two differ exactly when the condition passes: for "not", negate is true and holds must
    // be false.
    conditionMet_ = result.holds != condition.negate;
    // The wait is measured from the last event that ran. As the condition was read first, one that
    // comes true in the very frame of the timeout still passes.
    if (!conditionMet_ && time - lastRan_ + slack >= event.timeout) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", event.timeout);
        failure_ = where + "waited " + seconds + " s for " + condition.text;
    }
    return conditionMet_;
}

// Holds back a release whose press ran in this same frame, so that the game gets a frame in which
// the key, finger or mouse button is down.
bool InputPlayer::waitsForNextFrame(const InputEvent& event) const {
    Target target{};
    switch (event.type) {
    case Type::release:
        target = {Target::key, static_cast<int>(event.key)};
        break;
    case Type::touchUp:
        target = {Target::finger, event.fingerId};
        break;
    case Type::mouseUp:
        target = {Target::mouse, 0};
        break;
    default:
        return false;
    }
    const bool timed = event.timing == InputEvent::Timing::at;
    const auto pressed = pressedThisFrame_.find({target.kind, target.id});
    // A timed release waits only if its press has an earlier time. With frames at 1.0 and 1.1 s, a
    // press at 1.02 and a release at 1.05 both fall due at 1.1, and the release moves on to the
    // next frame. If both lines say 1.02, as a recording of a press and release in one frame does,
    // they run together.
    return pressed != pressedThisFrame_.end() && (!timed || pressed->second < event.time);
}

// Keeps lowestFreeFinger_ at the smallest id that is not down: with 0, 1 and 3 down it stands at
// 2, and putting 2 down moves it to 4.
void InputPlayer::fingerDown(int id) {
    fingersDown_.insert(id);
    while (fingersDown_.contains(lowestFreeFinger_))
        ++lowestFreeFinger_;
}

void InputPlayer::fingerUp(int id) {
    fingersDown_.erase(id);
    // Freeing an id can only lower the smallest free one, so no search is needed.
    lowestFreeFinger_ = std::min(lowestFreeFinger_, id);
}

// Ends what a tap or click began, at the same position, so the pair doesn't read as a drag. Those
// two are the sources of pending releases, so a target that isn't the mouse is a finger.
void InputPlayer::release(const Release& r, Input& input) {
    if (r.target.kind == Target::mouse)
        input.injectMouseButton(false, r.position);
    else
        input.injectTouch(r.target.id, TouchPhase::ended, r.position);
}

namespace {

// The touch of a finger that is down, or null.
const Touch* liveTouch(const Input& input, int fingerId) {
    for (int i = 0; i < input.touchCount(); ++i)
        if (input.touch(i).fingerId == fingerId && input.touch(i).phase != TouchPhase::ended)
            return &input.touch(i);
    return nullptr;
}

} // namespace

void InputPlayer::run(const InputEvent& e, Input& input) {
    switch (e.type) {
    case Type::press:
        input.injectKey(e.key, true);
        // try_emplace keeps the time of the first press if the same key is pressed again in this
        // frame.
        pressedThisFrame_.try_emplace({Target::key, static_cast<int>(e.key)}, e.time);
        break;
    case Type::release:
        input.injectKey(e.key, false);
        break;
    case Type::tap: {
        // A free id keeps the tap apart from fingers that are held: with finger 0 down, the tap
        // uses finger 1. Marking it as down at once gives a second tap in the same frame yet
        // another id.
        const int finger = lowestFreeFinger_;
        input.injectTouch(finger, TouchPhase::began, e.position);
        fingerDown(finger);
        pendingReleases_.push_back({{Target::finger, finger}, e.position});
        break;
    }
    case Type::touchDown:
        input.injectTouch(e.fingerId, TouchPhase::began, e.position);
        fingerDown(e.fingerId);
        pressedThisFrame_.try_emplace({Target::finger, e.fingerId}, e.time);
        break;
    case Type::touchMove:
        input.injectTouch(e.fingerId, TouchPhase::moved, e.position);
        break;
    case Type::touchUp: {
        const Touch* touch = liveTouch(input, e.fingerId);
        // The position is copied out before injectTouch changes the touch. If the finger isn't
        // down, there is nothing to keep and the event's own position is used.
        Vec2 position = e.keepPosition && touch ? touch->position : e.position;
        input.injectTouch(e.fingerId, TouchPhase::ended, position);
        fingerUp(e.fingerId);
        break;
    }
    case Type::click:
        input.injectMouseButton(true, e.position);
        pendingReleases_.push_back({{Target::mouse, 0}, e.position});
        break;
    case Type::mouseDown:
        input.injectMouseButton(true, e.position);
        pressedThisFrame_.try_emplace({Target::mouse, 0}, e.time);
        break;
    case Type::mouseMove:
        input.injectMouseMove(e.position);
        break;
    case Type::mouseUp:
        input.injectMouseButton(false, e.position);
        break;
    case Type::axis:
        input.setAxisOverride(e.axis, e.value);
        break;
    case Type::axisOff:
        input.clearAxisOverride(e.axis);
        break;
    case Type::padAttach:
    case Type::padPress:
    case Type::padRelease:
    case Type::padStick:
        if (!pad_)
            pad_ = std::make_unique<VirtualGamepad>();
        // Attaching comes before each pad action, so "pad press a" works without a "pad attach"
        // line. If it fails, the error with its script line becomes the failure that stops
        // playback.
        if (!pad_->attach()) {
            failure_ = e.file + ":" + std::to_string(e.line) + ": " + pad_->error();
            break;
        }
        if (e.type == Type::padStick)
            pad_->setStick(e.position.x, e.position.y);
        else if (e.type != Type::padAttach)
            pad_->setButton(e.button, e.type == Type::padPress);
        break;
    case Type::padDetach:
        if (pad_)
            pad_->detach();
        break;
    case Type::quit:
        // Only sets a flag; events that are also due in this frame still run after it.
        quit_ = true;
        break;
    case Type::wait:
        break;
    }
}

// ---- Recording -----------------------------------------------------------------------------------

void InputRecorder::capture(double time, const Input& input) {
    // Indexed by Action::kind, so the order here must match the order of that enumeration.
    static constexpr Type types[] = {Type::press,   Type::release,   Type::touchDown, Type::touchMove,
                                     Type::touchUp, Type::mouseDown, Type::mouseMove, Type::mouseUp};
    // Marks where this frame's events begin, so a move is not merged into one from an earlier
    // frame.
    const std::size_t frameStart = events_.size();
    for (const Input::Action& action : input.actions_) {
        InputEvent event;
        event.time = time;
        event.type = types[action.kind];
        event.key = action.key;
        event.fingerId = action.fingerId;
        event.position = action.position;
        bool move = event.type == Type::touchMove || event.type == Type::mouseMove;
        // Of a run of moves by one finger or the mouse, only the last position is kept: moves to 1
        // 1, 2 2 and 3 3 leave one line with 3 3. Any other event in between ends the run, so the
        // order of presses and moves is preserved.
        if (move && events_.size() > frameStart && events_.back().type == event.type &&
            events_.back().fingerId == event.fingerId) {
            events_.back().position = event.position;
            continue;
        }
        events_.push_back(std::move(event));
    }
    for (std::size_t i = 0; i < axisNames.size(); ++i) {
        float value = input.axis(axisNames[i]);
        std::optional<float> differs;
        if (value != input.axisValue(static_cast<int>(i), true))
            differs = value;
        // Writes a line only when the state changes. Over four frames with no difference, 0.5, 0.5
        // and no difference, the second gives "axis NAME 0.5", the fourth "axis NAME off", and the
        // others nothing.
        if (differs == axes_[i])
            continue;
        axes_[i] = differs;
        InputEvent event;
        event.time = time;
        event.type = differs ? Type::axis : Type::axisOff;
        event.axis = std::string(axisNames[i]);
        event.value = differs.value_or(0);
        events_.push_back(std::move(event));
    }
    // quitRequested may stay true over several frames; the flag keeps the line from being
    // repeated.
    if (input.quitRequested() && !quitWritten_) {
        quitWritten_ = true;
        InputEvent quit;
        quit.time = time;
        quit.type = Type::quit;
        events_.push_back(std::move(quit));
    }
}

std::string InputRecorder::text() const {
    // The heading starts with '#', so parseLines skips it when the recording is played.
    std::string out = "# Recorded input: seconds of unscaled time, then a command.\n";
    for (const InputEvent& event : events_)
        out += formatInputEvent(event) + "\n";
    return out;
}

bool InputRecorder::save(const std::filesystem::path& path) const {
    // Writes to a neighbouring file and then renames it, so an existing recording stays whole if
    // the write fails halfway.
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text();
        // Closing flushes the last buffered data, so the test below also catches errors that show
        // up only then, such as a full disk.
        file.close();
        if (!file) {
            log::error("input: cannot write the recording to ", temporary.string());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        log::error("input: cannot write the recording to ", path.string(), ": ", error.message());
        // Reuses error, so the message has to be logged before this call overwrites it.
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace engine
