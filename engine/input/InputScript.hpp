#pragma once

#include "engine/core/Math.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/VirtualGamepad.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Input scripts: timed text files of input for demos, tests and bug reports. One command per line,
// after its time in seconds of the frame loop's unscaled time (which runs on while the game's time
// scale is 0, so a script can press buttons on a paused screen, and which is exact at a fixed --fps):
//
//   1.00 press right          1.50 release right         (key names: keyName)
//   2.00 tap 640 360          a finger down at a screen pixel, lifted in the next frame
//   2.50 touch 0 down 100 600 / touch 0 move 150 600 / touch 0 up [X Y]
//   3.00 click 200 300        the left mouse button down, released in the next frame
//   3.50 mouse move 10 20 / mouse down 10 20 / mouse up 10 20
//   4.00 axis Horizontal 0.5  held until changed; "axis Horizontal off" clears it
//   4.50 pad press a          a virtual gamepad through SDL: pad attach|detach, pad press|release
//                             BUTTON, pad stick X Y; the game sees each in the next frame
//   5.00 quit
//
// Instead of a time, a line may wait for the game: "after 0.5 s" counts from the moment the line
// before it ran, "when Player x >= 35" waits for a condition (at most 20 s, or what the last
// "timeout S s" line set), and a line with no timing runs right after the one before. "hold KEY until
// CONDITION" presses a key and releases it when the condition holds; "include FILE" plays another
// script there, its times counted from that moment. A line may be a wait alone.
//
// '#' starts a comment. Times never go backwards. tests/input/README.md describes the format for testers.

// A state of the game a line waits for, read off the scene's objects by the game (ConditionReader).
struct InputCondition {
    enum class Kind {
        scene,   // the active scene is named `object`
        value,   // the object's value `name` compares with `number`
        flag,    // the object's flag `name` is set
        touches, // one of the object's colliders touches the layer `name`
    };
    enum class Compare { less, lessOrEqual, greater, greaterOrEqual, equal, notEqual };
    Kind kind = Kind::flag;
    // "not" before the condition: it holds while the state does not.
    bool negate = false;
    // An object's name or path ("LevelSession/GameEndCanvas"); the scene's name for Kind::scene.
    std::string object;
    std::string name;
    Compare compare = Compare::equal;
    double number = 0;
    // The condition as written, for messages.
    std::string text;

    // Whether a value read for a Kind::value condition passes its comparison.
    bool passes(double value) const;
};

// What the game reads for a condition: whether it holds, or why it can never be read (a value the
// object does not have, an unknown layer); an object that is not there yet simply does not hold.
struct ConditionResult {
    bool holds = false;
    std::string error;
};
using ConditionReader = std::function<ConditionResult(const InputCondition&)>;

// One command of an input script.
struct InputEvent {
    enum class Type {
        press,
        release,
        tap,
        touchDown,
        touchMove,
        touchUp,
        click,
        mouseDown,
        mouseMove,
        mouseUp,
        axis,
        axisOff,
        // A virtual gamepad (VirtualGamepad): plugged in, unplugged, a button, the left stick
        // (position holds x and y). Any of them plugs the pad in when it is not yet.
        padAttach,
        padDetach,
        padPress,
        padRelease,
        padStick,
        quit,
        wait, // nothing to do: the line only waits
    };
    enum class Timing {
        at,    // at `time` seconds of unscaled frame-loop time
        after, // `time` seconds after the line before ran
        when,  // once `condition` holds, at most `timeout` seconds after the line before ran
    };
    Timing timing = Timing::at;
    // Seconds: when (at) or how long after the line before (after).
    double time = 0;
    std::optional<InputCondition> condition;
    double timeout = 20;
    Type type = Type::quit;
    // press, release.
    Key key = Key::a;
    // padPress, padRelease.
    GamepadButton button = GamepadButton::south;
    // touch commands.
    int fingerId = 0;
    // Screen pixels (tap, touch, click, mouse).
    Vec2 position;
    // A touch up written without a position lifts the finger where it is.
    bool keepPosition = false;
    // axis, axisOff: a name of axisNames.
    std::string axis;
    // axis: -1..1.
    float value = 0;
    // Its file and line (0 for events made in code).
    std::string file;
    int line = 0;
    // Timed lines count from origin 0, the first frame, or from the moment the include line of their
    // file ran; an include line starts origin startsOrigin.
    int origin = 0;
    int startsOrigin = -1;
};

// A parsed input script: its events in file order.
struct InputScript {
    std::string fileName;
    std::vector<InputEvent> events;
    // How many time origins its events count from: 1 plus one per include line.
    int origins = 1;
};

// Reads a script. Each bad line adds "file:line: message" to errors and is left out; callers should
// refuse a script that has errors rather than play part of it.
InputScript parseInputScript(std::string_view text, std::string_view fileName,
                             std::vector<std::string>& errors);
// Reads a script file; an unreadable file adds "file: cannot read" to errors.
InputScript loadInputScript(const std::filesystem::path& path, std::vector<std::string>& errors);
// One timed event (Timing::at) as a script line (without a newline) that parseInputScript reads back to
// the same event.
std::string formatInputEvent(const InputEvent& event);

// Plays a script into an Input, one frame at a time.
//
// Call apply() every frame after the frame's SDL events were handled, with the frame's unscaled time.
// Each event whose time is at or before that time is applied, in order, with two exceptions that keep
// every written press visible: a tap's or click's release comes in the next frame, and a release
// (key, touch, mouse) whose press came from an earlier time in this same frame waits, together with
// everything after it, for the next frame. A press and release written with the same time stay in one
// frame (keyDown and keyUp both true), as a recording writes them. A release on a line that waits for
// the game (after, when, no timing) always comes at least one frame after its press.
//
// Lines that wait for a condition ask `read` every frame until it holds. A wait that runs out, or a
// condition that cannot be read, stops the script with failure() set to "file:line: ...".
class InputPlayer {
public:
    explicit InputPlayer(InputScript script)
        : script_(std::move(script)), origins_(static_cast<std::size_t>(script_.origins), 0.0) {}
    // Applies this frame's events. time is seconds of unscaled frame-loop time.
    void apply(double time, Input& input, const ConditionReader& read = {});
    // Every event, taps' and clicks' releases included, has been applied.
    bool finished() const { return next_ == script_.events.size() && pendingReleases_.empty(); }
    // A quit command has been applied.
    bool quitRequested() const { return quit_; }
    // Why the script stopped early (a wait that ran out); empty while it plays.
    const std::string& failure() const { return failure_; }

private:
    // A key, finger or the mouse button.
    struct Target {
        enum Kind { key, finger, mouse } kind;
        int id;
        bool operator==(const Target&) const = default;
    };
    struct Release {
        Target target;
        Vec2 position;
    };
    bool waitsForNextFrame(const InputEvent& event) const;
    bool due(const InputEvent& event, double time, const ConditionReader& read);
    void run(const InputEvent& event, Input& input);
    static void release(const Release& r, Input& input);
    // The fingers down, kept up to date while one frame's lines apply, so that each line costs the
    // same however many share its time.
    void fingerDown(int id);
    void fingerUp(int id);

    InputScript script_;
    std::size_t next_ = 0;
    // When the line before the next one ran, and whether the next one's condition has held already.
    double lastRan_ = 0;
    bool conditionMet_ = false;
    // When each origin began (seconds of unscaled time).
    std::vector<double> origins_;
    std::string failure_;
    std::vector<Release> pendingReleases_;
    // The earliest press of each target this frame (kind, id).
    std::map<std::pair<int, int>, double> pressedThisFrame_;
    std::set<int> fingersDown_;
    int lowestFreeFinger_ = 0;
    // Made at the first pad line.
    std::unique_ptr<VirtualGamepad> pad_;
    bool quit_ = false;
};

// Records what an Input saw, frame by frame, as an input script that plays back to the same key, axis,
// touch and mouse state in every frame (run with the same --fps and --phone).
//
// Call capture() every frame after the frame's input arrived (SDL events and any played script), with
// the frame's unscaled time. Keys, touches and the mouse are written as they arrived (moves of one
// pointer within a frame as one); gamepads and axis overrides as axis lines whenever an axis differs
// from what its keys give.
class InputRecorder {
public:
    // Records this frame of input.
    void capture(double time, const Input& input);
    // The recording so far as script text.
    std::string text() const;
    // Writes the recording (through a temporary file, so a failed write leaves no half file);
    // false, with the reason logged, when it cannot.
    bool save(const std::filesystem::path& path) const;

private:
    std::vector<InputEvent> events_;
    std::array<std::optional<float>, axisNames.size()> axes_{};
    bool quitWritten_ = false;
};

} // namespace engine
