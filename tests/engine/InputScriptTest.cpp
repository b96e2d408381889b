/*
 * Drives scripted input from end to end: text is parsed into a list of events, a player applies
 * the events that are due to an Input at given frame times, and a recorder turns a live Input back
 * into text that must replay to the same state. The parse tests look at event fields and exact
 * error strings, the play tests at the Input after apply. Frame order matters: beginFrame first,
 * then the frame's events, then the checks, since edges such as keyDown last one frame. Conditions
 * are answered by a fake game keyed on their text, so no scene is needed.
 */
#include "engine/input/InputScript.hpp"

#include <SDL.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <unistd.h>

using namespace engine;
using Type = InputEvent::Type;

namespace {

// Parses text that is expected to be valid. The name test.input given here is what a player's
// failure message later starts with, so the failure tests depend on it.
InputScript parseClean(std::string_view text) {
    std::vector<std::string> errors;
    InputScript script = parseInputScript(text, "test.input", errors);
    // The message is evaluated when the expectation fails, and then the list has an entry for
    // front() to return.
    EXPECT_TRUE(errors.empty()) << errors.front();
    return script;
}

// Plays a script frame by frame at the given frame times; check(frameIndex, input) runs after each apply.
template <class Check> void play(std::string_view text, std::initializer_list<double> times, Check check) {
    // One player and one Input serve the whole run, so held keys, open touches and the place in
    // the script carry over from one time to the next.
    InputPlayer player(parseClean(text));
    Input input;
    int frame = 0;
    for (double t : times) {
        // This must come before apply: it clears the edges and pointer events of the previous
        // frame, and apply then adds those of this one. The other way round, check would find them
        // already wiped.
        input.beginFrame();
        player.apply(t, input);
        check(frame++, input, player);
    }
}

// Everything a script can read from an Input, exactly (floats in hex).
std::string describe(const Input& input) {
    std::ostringstream out;
    // The default format rounds to six digits, which would let two slightly different positions or
    // axis values compare as equal strings.
    out << std::hexfloat;
    for (int k = 0; k < keyCount; ++k) {
        Key key = static_cast<Key>(k);
        // keyHeld alone is not enough: a key pressed and released within one frame is no longer
        // held but has both edges, and prints as 011 after its name.
        if (input.keyHeld(key) || input.keyDown(key) || input.keyUp(key))
            out << keyName(key) << input.keyHeld(key) << input.keyDown(key) << input.keyUp(key) << " ";
    }
    for (std::string_view axis : axisNames)
        out << axis << "=" << input.axis(axis) << " ";
    for (int i = 0; i < input.touchCount(); ++i) {
        const Touch& t = input.touch(i);
        out << "touch" << t.fingerId << ":" << static_cast<int>(t.phase) << "@" << t.position.x << ","
            << t.position.y << "+" << t.delta.x << "," << t.delta.y << " ";
    }
    out << "mouse" << input.mouseHeld() << "@" << input.mousePosition().x << "," << input.mousePosition().y;
    return out.str();
}

SDL_Event event(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// x and y are fractions of the screen from 0 to 1, as SDL reports fingers, and Input turns them
// into pixels with its screen size.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e = event(type);
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e = event(type);
    // SDL_Event is a union in which motion and button events keep x and y in different members, so
    // the coordinates must go into the member that matches the type.
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e = event(type);
    e.key.keysym.sym = sym;
    return e;
}

// Moves the left stick sideways on the same pad id that padSouth uses. SDL's range ends at 32767,
// so 23000 is a push of about 0.70, which reads as about 0.63 once the 0.2 dead zone is taken off,
// and 3000 is about 0.09, which lies inside the dead zone and reads as 0.
SDL_Event padAxis(Sint16 value) {
    SDL_Event e = event(SDL_CONTROLLERAXISMOTION);
    e.caxis.which = 3;
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    e.caxis.value = value;
    return e;
}

SDL_Event padSouth(Uint32 type) {
    SDL_Event e = event(type);
    e.cbutton.which = 3;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    return e;
}

// A run's raw input: keys, two fingers, the mouse, a gamepad, several events of one pointer per frame.
std::vector<std::vector<SDL_Event>> sampleRun() {
    // One inner list is one frame, and the positions count. Frame 3 presses and releases space
    // within the frame, frame 5 swaps the right key for a while the stick is still pushed, frame 7
    // has a finger that lands and lifts at once, and frame 8 quits, which the replay test checks
    // by that index. The a key is never released, so it stays held to the end. The empty frames
    // show that nothing is invented where nothing happened.
    return {
        {},
        {key(SDL_KEYDOWN, SDLK_RIGHT), mouse(SDL_MOUSEMOTION, 100, 100)},
        {finger(SDL_FINGERDOWN, 1, 0.25f, 0.5f), padAxis(23000)},
        {finger(SDL_FINGERMOTION, 1, 0.3f, 0.5f), finger(SDL_FINGERMOTION, 1, 0.33f, 0.52f),
         key(SDL_KEYDOWN, SDLK_SPACE), key(SDL_KEYUP, SDLK_SPACE)},
        {mouse(SDL_MOUSEBUTTONDOWN, 101, 100), padSouth(SDL_CONTROLLERBUTTONDOWN)},
        {mouse(SDL_MOUSEMOTION, 110, 103), mouse(SDL_MOUSEMOTION, 117, 109),
         finger(SDL_FINGERUP, 1, 0.34f, 0.52f), key(SDL_KEYUP, SDLK_RIGHT), key(SDL_KEYDOWN, SDLK_a)},
        {mouse(SDL_MOUSEBUTTONUP, 117, 109), padAxis(3000), padSouth(SDL_CONTROLLERBUTTONUP)},
        {finger(SDL_FINGERDOWN, 2, 0.9f, 0.1f), finger(SDL_FINGERUP, 2, 0.9f, 0.1f)},
        {event(SDL_QUIT)},
        {},
    };
}

} // namespace

TEST(InputScriptParse, ReadsEveryCommand) {
    InputScript script = parseClean("# a comment line\n"
                                    "\n"
                                    "0 press right   # hold it\n"
                                    "1.0 release Right\r\n"
                                    "1.0 tap 640 360\n"
                                    "1.5 touch 2 down 100 600.5\n"
                                    "1.5 touch 2 move 150 600\n"
                                    "1.6 touch 2 up\n"
                                    "1.7 touch 3 up 1 2\n"
                                    "2 click 200 300\n"
                                    "2 mouse down 1 2\n"
                                    "2 mouse move 3 4\n"
                                    "2 mouse up 5 6\n"
                                    "3 axis Horizontal -0.5\n"
                                    "3.25 axis Horizontal off\n"
                                    "3.5 pad attach\n"
                                    "3.5 pad press start\n"
                                    "3.5 pad release b\n"
                                    "3.5 pad stick -1 0.5\n"
                                    "3.5 pad detach\n"
                                    "4 quit\n");
    const std::vector<Type> types = {Type::press,     Type::release,   Type::tap,      Type::touchDown,
                                     Type::touchMove, Type::touchUp,   Type::touchUp,  Type::click,
                                     Type::mouseDown, Type::mouseMove, Type::mouseUp,  Type::axis,
                                     Type::axisOff,   Type::padAttach, Type::padPress, Type::padRelease,
                                     Type::padStick,  Type::padDetach, Type::quit};
    // This has to stop the test, because the loop and the fixed indexes below would read past the
    // end of a shorter list.
    ASSERT_EQ(script.events.size(), types.size());
    for (std::size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(script.events[i].type, types[i]) << i;
    const auto& e = script.events;
    EXPECT_EQ(e[0].key, Key::right);
    EXPECT_EQ(e[0].line, 3);
    EXPECT_EQ(e[1].time, 1.0);
    EXPECT_EQ(e[2].position, Vec2(640, 360));
    EXPECT_EQ(e[3].fingerId, 2);
    // The fractions compared here, such as 600.5, -0.5 and 3.25, are exact in binary, so plain
    // equality is enough.
    EXPECT_EQ(e[3].position, Vec2(100, 600.5f));
    // A touch up without X Y sets keepPosition, and the finger lifts where it last was. With X Y,
    // as in the next event, the given point counts instead.
    EXPECT_TRUE(e[5].keepPosition);
    EXPECT_FALSE(e[6].keepPosition);
    EXPECT_EQ(e[10].position, Vec2(5, 6));
    EXPECT_EQ(e[11].axis, "Horizontal");
    EXPECT_EQ(e[11].value, -0.5f);
    EXPECT_EQ(e[12].time, 3.25);
    EXPECT_EQ(e[14].button, GamepadButton::start);
    // The script's b is the button that the enum calls east.
    EXPECT_EQ(e[15].button, GamepadButton::east);
    EXPECT_EQ(e[16].position, Vec2(-1, 0.5f));

    // Every event written as a line reads back to itself.
    for (const InputEvent& event : script.events) {
        InputScript again = parseClean(formatInputEvent(event));
        ASSERT_EQ(again.events.size(), 1u) << formatInputEvent(event);
        EXPECT_EQ(formatInputEvent(again.events[0]), formatInputEvent(event));
    }
}

TEST(InputScriptParse, BadLinesAreReportedWithFileAndLineAndLeftOut) {
    // eventsKept is the number of events left once the bad line is dropped. It is 1 where a good
    // line stands before the bad one, which shows that one error does not throw away the rest.
    struct Case {
        std::string_view text;
        std::string error;
        std::size_t eventsKept;
    };
    // The first word decides which error is given: -1 reads as a number and is called a bad time,
    // while nan and x1 are taken for neither a time nor a command. 1e99 is beyond the largest
    // float, about 3.4e38, and is refused instead of turning into infinity. The case that starts
    // with two blank lines checks that the reported line number counts them.
    const Case cases[] = {
        {"1.0 press rigth", "t.input:1: unknown key 'rigth'", 0},
        {"x1 press right",
         "t.input:1: 'x1' is neither a time (seconds, like 1.50) nor after, when, timeout or a command", 0},
        {"-1 press right", "t.input:1: bad time '-1' (seconds, like 1.50)", 0},
        {"nan press right",
         "t.input:1: 'nan' is neither a time (seconds, like 1.50) nor after, when, timeout or a command", 0},
        {"1.0 tap 10 y", "t.input:1: bad number 'y'", 0},
        {"1.0 mouse move 1e99 2", "t.input:1: bad number '1e99'", 0},
        {"2.0 press a\n1.0 press b", "t.input:2: time 1.0 goes backwards (an earlier line is at 2.0000)", 1},
        {"1.0 jump",
         "t.input:1: unknown command 'jump' (press, release, hold, tap, touch, click, mouse, axis, pad, "
         "quit)",
         0},
        {"after 1 press a", "t.input:1: expected 'after SECONDS s' (0 or more)", 0},
        {"when Player",
         "t.input:1: expected a condition: OBJECT VALUE OP NUMBER, OBJECT FLAG, OBJECT touches "
         "LAYER or scene NAME (each may start with 'not')",
         0},
        {"when Player x >= far", "t.input:1: expected a number after '>='", 0},
        {"when Player touches", "t.input:1: expected 'OBJECT touches LAYER'", 0},
        {"hold right until", "t.input:1: expected 'hold KEY until CONDITION'", 0},
        {"hold right until Player x >= 3 now", "t.input:1: unexpected 'now' after the condition", 0},
        {"timeout 0 s", "t.input:1: expected 'timeout SECONDS s' (more than 0)", 0},
        {"1.0", "t.input:1: a command must follow the time", 0},
        {"1.0 press", "t.input:1: expected 'press KEY'", 0},
        {"1.0 tap 10", "t.input:1: expected 'tap X Y'", 0},
        {"1.0 touch -1 down 1 2", "t.input:1: bad finger id '-1' (0 or more)", 0},
        {"1.0 touch 0 slide 1 2", "t.input:1: expected 'touch ID down|move X Y' or 'touch ID up [X Y]'", 0},
        {"1.0 touch 0 down", "t.input:1: expected 'touch ID down|move X Y' or 'touch ID up [X Y]'", 0},
        {"\n\n1.0 mouse drag 1 2", "t.input:3: expected 'mouse down|move|up X Y'", 0},
        {"1.0 axis Speed 1", "t.input:1: unknown axis 'Speed' (Horizontal, Vertical, Jump)", 0},
        {"1.0 axis Horizontal 2", "t.input:1: axis value '2' is outside -1..1", 0},
        {"1.0 axis Horizontal", "t.input:1: expected 'axis NAME VALUE' or 'axis NAME off'", 0},
        {"1.0 quit now", "t.input:1: expected 'quit'", 0},
        {"1.0 pad press x", "t.input:1: unknown gamepad button 'x' (a, b, start, up, down, left, right)", 0},
        {"1.0 pad stick 0 2", "t.input:1: stick values must lie in -1..1", 0},
        {"1.0 pad shake",
         "t.input:1: expected 'pad attach', 'pad detach', 'pad press|release BUTTON' or 'pad stick X Y'", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        InputScript script = parseInputScript(c.text, "t.input", errors);
        // One mistake must give one message, even for hold, which would make two events. Stopping
        // here also protects errors[0] below.
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_EQ(errors[0], c.error);
        EXPECT_EQ(script.events.size(), c.eventsKept) << c.text;
    }

    std::vector<std::string> errors;
    // A file that cannot be read is reported by its path alone, with no line number.
    loadInputScript("/nonexistent/missing.input", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "/nonexistent/missing.input: cannot read");
}

TEST(InputScriptParse, TheDemoScriptIsValid) {
    std::vector<std::string> errors;
    // EW_TEST_DIR has to be a string literal defined by the build, since it is joined to the path
    // by writing the two literals side by side.
    InputScript script = loadInputScript(EW_TEST_DIR "/input/demo_move.input", errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_FALSE(script.events.empty());
}

TEST(InputScriptPlay, EventsApplyOnTheFirstFrameAtOrAfterTheirTime) {
    // Frame 2 is at exactly 0.5, so an event is due when its time equals the frame's. 0.6 falls
    // between two frames and waits for 0.75, which is frame 3. The script counts as finished in
    // the frame that applies its last event.
    play("0.5 press right\n0.6 press a\n", {0, 0.25, 0.5, 0.75, 1.0},
         [](int frame, Input& input, InputPlayer& p) {
             EXPECT_EQ(input.keyDown(Key::right), frame == 2) << frame;
             EXPECT_EQ(input.keyDown(Key::a), frame == 3) << frame;
             EXPECT_EQ(p.finished(), frame >= 3) << frame;
         });
}

TEST(InputScriptPlay, TapsAndClicksAreDownInOneFrameAndUpInTheNext) {
    // A tap or click is one line that needs two frames. The lines at 1.0 go down in frame 1 and
    // come up by themselves in frame 2, whatever the time between the two frames.
    play("0.9 touch 0 down 5 5\n1.0 tap 640 360\n1.0 click 200 300\n", {0.9, 1.0, 1.25, 1.5},
         [](int frame, Input& input, InputPlayer& player) {
             const auto& pointers = input.pointerEvents();
             if (frame == 1) {
                 // A failed ASSERT in a lambda returns from the lambda alone: it protects the
                 // reads of touch(1) below, but the later frames still run.
                 ASSERT_EQ(input.touchCount(), 2);
                 EXPECT_EQ(input.touch(1).fingerId, 1); // finger 0 is taken
                 EXPECT_EQ(input.touch(1).phase, TouchPhase::began);
                 EXPECT_EQ(input.touch(1).position, Vec2(640, 360));
                 // The events come in script order, the tap before the click. Finger 0 is down
                 // too, but it has not moved, so it adds none.
                 ASSERT_EQ(pointers.size(), 2u);
                 EXPECT_EQ(pointers[0].type, PointerEvent::down);
                 EXPECT_EQ(pointers[1].pointerId, mousePointerId);
                 EXPECT_TRUE(input.mouseHeld());
                 // Both lines have been applied, yet their ups are still owed, so the script is
                 // not finished.
                 EXPECT_FALSE(player.finished());
             }
             if (frame == 2) {
                 // A lifted finger is still listed in the frame it ends and gone in the next. With
                 // finger 0 down throughout, the count goes 2, 2, 1.
                 ASSERT_EQ(input.touchCount(), 2);
                 EXPECT_EQ(input.touch(1).phase, TouchPhase::ended);
                 ASSERT_EQ(pointers.size(), 2u);
                 EXPECT_EQ(pointers[0].type, PointerEvent::up);
                 EXPECT_EQ(pointers[0].pointerId, 1);
                 EXPECT_EQ(pointers[1].type, PointerEvent::up);
                 EXPECT_EQ(pointers[1].pointerId, mousePointerId);
                 EXPECT_FALSE(input.mouseHeld());
                 EXPECT_TRUE(player.finished());
             }
             if (frame == 3) {
                 EXPECT_EQ(input.touchCount(), 1);
             }
         });
}

TEST(InputScriptPlay, AReleaseWrittenAfterItsPressWaitsForTheNextFrame) {
    // By 0.5 all five lines are due, but the player stops at the release of space: its press has
    // an earlier time and was applied in this very frame, so releasing now would leave no frame in
    // which the key is held. Lines are not reordered, so the later presses wait as well.
    play("0.1 press space\n0.2 release space\n0.3 press a\n0.4 press x\n0.4 release x\n", {0, 0.5, 1.0},
         [](int frame, Input& input, InputPlayer&) {
             if (frame == 1) {
                 EXPECT_TRUE(input.keyDown(Key::space));
                 EXPECT_TRUE(input.keyHeld(Key::space));
                 EXPECT_FALSE(input.keyHeld(Key::a)); // everything after the release waits with it
             }
             if (frame == 2) {
                 EXPECT_TRUE(input.keyUp(Key::space));
                 EXPECT_TRUE(input.keyDown(Key::a));
                 // Written with one time: pressed and released in one frame.
                 EXPECT_TRUE(input.keyDown(Key::x));
                 EXPECT_TRUE(input.keyUp(Key::x));
             }
         });
}

TEST(InputScriptPlay, TouchLinesAxesAndQuit) {
    play("0 touch 0 down 100 600\n0 axis Horizontal 0.5\n0.5 touch 0 move 150 600\n"
         "1.0 touch 0 up\n1.0 axis Horizontal off\n1.5 quit\n",
         {0, 0.5, 1.0, 1.5}, [](int frame, Input& input, InputPlayer& player) {
             // The axis line holds its value through frame 1, which does not mention the axis.
             // From the off in frame 2 the axis follows keys and pads again, and with none in use
             // it reads 0.
             EXPECT_EQ(input.axis("Horizontal"), frame < 2 ? 0.5f : 0.0f) << frame;
             EXPECT_EQ(player.quitRequested(), frame == 3);
             if (frame == 1) {
                 EXPECT_EQ(input.touch(0).phase, TouchPhase::moved);
                 // The delta is the way since the previous frame: 150 - 100 = 50 across and 0
                 // down.
                 EXPECT_EQ(input.touch(0).delta, Vec2(50, 0));
             }
             if (frame == 2) {
                 EXPECT_EQ(input.touch(0).phase, TouchPhase::ended);
                 EXPECT_EQ(input.touch(0).position, Vec2(150, 600)); // lifted where it was
             }
         });
}

// The conditions of a test, by their text: whether each holds now.
struct FakeGame {
    // The key is the condition's full text as it stands in the script. A condition that no test
    // has set is added as false by operator[], so it simply does not hold yet.
    std::map<std::string, bool> holds;
    // Every question put to the game, in order. Its size shows whether a player is still asking.
    std::vector<std::string> asked;
    ConditionReader reader() {
        // The lambda keeps a pointer to this FakeGame, which must outlive it. It looks at holds
        // when it is called, so a change made between two frames is seen by the next apply.
        return [this](const InputCondition& c) {
            asked.push_back(c.text);
            // Plays an object whose value cannot be read. The error text makes the script fail at
            // once, where a plain false would make it wait.
            if (c.object == "Broken")
                return ConditionResult{false, "Broken has no value 'x'"};
            return ConditionResult{holds[c.text], {}};
        };
    }
};

TEST(InputScriptParse, LinesThatWaitForTheGame) {
    InputScript script = parseClean("when Player x >= 35 press space\n"
                                    "after 0.5 s\n"
                                    "release space\n"
                                    "timeout 40 s\n"
                                    "hold right until not \"Main Camera\" touches Ground\n"
                                    "when scene \"Level 1_2\"\n"
                                    "when LevelSession/GameEndCanvas active click 850 528\n");
    using Timing = InputEvent::Timing;
    using Kind = InputCondition::Kind;
    // There are seven lines and seven events, but they do not pair up: the timeout line gives no
    // event and the hold line gives two.
    ASSERT_EQ(script.events.size(), 7u);
    const auto& e = script.events;
    EXPECT_EQ(e[0].timing, Timing::when);
    EXPECT_EQ(e[0].type, Type::press);
    EXPECT_EQ(e[0].condition->kind, Kind::value);
    EXPECT_EQ(e[0].condition->object, "Player");
    EXPECT_EQ(e[0].condition->text, "Player x >= 35");
    // The limit itself passes, as the operator is >=.
    EXPECT_TRUE(e[0].condition->passes(35));
    EXPECT_FALSE(e[0].condition->passes(34.9));
    // 20 seconds is the limit when the script sets none. A timeout line changes it for the lines
    // after it, so the release in e[4] gets 40.
    EXPECT_EQ(e[0].timeout, 20);
    EXPECT_EQ(e[1].timing, Timing::after);
    // An after with no command on its line becomes an event of its own that just waits.
    EXPECT_EQ(e[1].type, Type::wait);
    // With this timing, time is a delay in seconds and not a point on the script's clock.
    EXPECT_EQ(e[1].time, 0.5);
    EXPECT_EQ(e[2].timing, Timing::after); // no timing: right after the line before
    EXPECT_EQ(e[2].time, 0);
    // hold: a press, then a release waiting for the condition, both from line 5.
    EXPECT_EQ(e[3].type, Type::press);
    EXPECT_EQ(e[4].type, Type::release);
    EXPECT_EQ(e[4].line, 5);
    EXPECT_EQ(e[4].condition->kind, Kind::touches);
    // The not is kept apart from the kind and the object. The object loses its quotes, while the
    // text keeps the wording of the script for messages.
    EXPECT_TRUE(e[4].condition->negate);
    EXPECT_EQ(e[4].condition->object, "Main Camera");
    EXPECT_EQ(e[4].condition->text, "not \"Main Camera\" touches Ground");
    EXPECT_EQ(e[4].timeout, 40);
    EXPECT_EQ(e[5].condition->kind, Kind::scene);
    EXPECT_EQ(e[5].condition->object, "Level 1_2");
    EXPECT_EQ(e[6].condition->kind, Kind::flag);
    EXPECT_EQ(e[6].condition->name, "active");
    EXPECT_EQ(e[6].type, Type::click);
}

TEST(InputScriptPlay, WaitingLinesRunWhenTheGameGetsThereAndCountFromTheLineBefore) {
    InputPlayer player(parseClean("hold right until Player x >= 35\n"
                                  "after 0.5 s press space\n"
                                  "release space\n"
                                  "when Player grounded\n"
                                  "press a\n"));
    FakeGame game;
    Input input;
    auto frame = [&](double t) {
        input.beginFrame();
        player.apply(t, input, game.reader());
    };
    frame(0);
    EXPECT_TRUE(input.keyDown(Key::right));
    frame(1.0);
    EXPECT_TRUE(input.keyHeld(Key::right));
    // Set between two frames, so the condition is first seen to hold at 2.0. The release happens
    // then, and the next line counts from that moment: 2.0 + 0.5 = 2.5, which makes 2.4 too early.
    game.holds["Player x >= 35"] = true;
    frame(2.0);
    EXPECT_TRUE(input.keyUp(Key::right));
    frame(2.4);
    EXPECT_FALSE(input.keyHeld(Key::space)); // 0.5 s after the release at 2.0
    frame(2.5);
    EXPECT_TRUE(input.keyDown(Key::space));
    frame(2.6); // a release right after its press still waits one frame
    EXPECT_TRUE(input.keyUp(Key::space));
    EXPECT_FALSE(input.keyHeld(Key::a));
    // The bare when has no command, so once it holds the player goes straight on to the next line
    // and presses a in the same frame.
    game.holds["Player grounded"] = true;
    frame(3.0);
    EXPECT_TRUE(input.keyDown(Key::a));
    EXPECT_TRUE(player.finished());
    EXPECT_TRUE(player.failure().empty());
}

TEST(InputScriptPlay, AWaitThatRunsOutOrCannotBeReadStopsTheScript) {
    {
        InputPlayer player(parseClean("1.0 press right\nwhen Player x >= 35 press space\n2.0 press a\n"));
        FakeGame game;
        Input input;
        // At 20.9 the wait has lasted 19.9 seconds, just under the default limit of 20.
        for (double t : {1.0, 10.0, 20.9}) {
            player.apply(t, input, game.reader());
            EXPECT_TRUE(player.failure().empty()) << t;
        }
        player.apply(21.0, input, game.reader()); // 20 s after the press at 1.0
        EXPECT_EQ(player.failure(), "test.input:2: waited 20 s for Player x >= 35");
        // Taken after the failure. One more apply must neither ask the game again nor run the last
        // line, although its time of 2.0 is long past.
        const std::size_t asked = game.asked.size();
        input.beginFrame();
        player.apply(22.0, input, game.reader());
        EXPECT_EQ(game.asked.size(), asked); // stopped for good
        EXPECT_FALSE(input.keyHeld(Key::a));
    }
    {
        // The timeout plays no part in the result: a condition that cannot be read fails on the
        // first apply, at time 0. It does make the when the second line, as the message shows.
        InputPlayer player(parseClean("timeout 2.5 s\nwhen Broken x > 1\n"));
        Input input;
        FakeGame game;
        player.apply(0, input, game.reader());
        EXPECT_EQ(player.failure(), "test.input:2: Broken has no value 'x'");
    }
    {
        // A gamepad line in a run whose gamepads were never started.
        InputPlayer player(parseClean("0 press right\n0.5 pad press a\n"));
        Input input;
        // No reader is passed, as this script has no conditions. Both lines are due at 1, and the
        // failure names the second.
        player.apply(1, input);
        EXPECT_EQ(player.failure(), "test.input:2: gamepads are not started in this run");
    }
}

TEST(InputScriptPlay, AnIncludedScriptPlaysWhereItIsIncludedItsTimesCountedFromThere) {
    // The process id keeps test runs that go on at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("ew-include-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before it is loaded below.
    std::ofstream(dir / "stage.input") << "0.5 press a\nwhen Player grounded release a\n";
    // The include gives a bare file name, which is looked up beside the including script.
    std::ofstream(dir / "menu.input") << "when scene Stage\ninclude stage.input\n";
    std::ofstream(dir / "loop.input") << "include loop.input\n";
    std::vector<std::string> errors;
    InputPlayer player(loadInputScript(dir / "menu.input", errors));
    ASSERT_TRUE(errors.empty()) << errors.front();
    FakeGame game;
    Input input;
    auto frame = [&](double t) {
        input.beginFrame();
        player.apply(t, input, game.reader());
    };
    frame(0.5);
    // The scene holds from the frame at 1.0, and the included times count from there: its 0.5 is
    // due at 1.0 + 0.5 = 1.5. Counted from the start of the run, the key would already be down at
    // 1.0.
    game.holds["scene Stage"] = true;
    frame(1.0);
    frame(1.4);
    EXPECT_FALSE(input.keyHeld(Key::a));
    frame(1.5);
    EXPECT_TRUE(input.keyDown(Key::a));
    // The included wait began at 1.5, so 28.5 seconds have passed. The message gives the limit of
    // 20 and not the time that went by.
    frame(30);
    EXPECT_EQ(player.failure(), (dir / "stage.input").string() + ":2: waited 20 s for Player grounded")
        << "a failure names the included file";

    // A script that includes itself ends at a limit on the depth, with an error, instead of
    // recursing without end.
    loadInputScript(dir / "loop.input", errors);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("includes nest too deep"), std::string::npos) << errors.back();
    std::filesystem::remove_all(dir);
}

TEST(InputScriptRecord, ARecordingPlaysBackToTheSameStateEveryFrame) {
    // In phone mode the mouse acts as a finger, so the same events give other touches and
    // pointers. Recording and replay must use the same mode.
    for (bool phone : {false, true}) {
        Input live;
        live.setPhone(phone);
        // The live fingers arrive as fractions and need a size to become pixels. A script holds
        // pixels already, so the replay sets none.
        live.setScreenSize(1280, 720);
        InputRecorder recorder;
        std::vector<std::string> seen;
        std::vector<double> times;
        double time = 0;
        for (const auto& frame : sampleRun()) {
            live.beginFrame();
            for (const SDL_Event& e : frame)
                live.handle(e);
            // Captured after the frame's events and before the next beginFrame, which would drop
            // the edges. The description is taken at the same point, so both see one state.
            recorder.capture(time, live);
            seen.push_back(describe(live));
            times.push_back(time);
            time += 1.0 / 60; // accumulated as a frame loop does, so times are not round decimals
        }
        // In frame 5 the stick gives about 0.63 and the a key -1, so Horizontal is about -0.37.
        // Keys alone cannot produce that, so the recording has to carry the axis value itself.
        EXPECT_NE(recorder.text().find("axis Horizontal"), std::string::npos) << recorder.text();
        EXPECT_NE(recorder.text().find("axis Jump 1"), std::string::npos) << recorder.text();

        auto path = std::filesystem::path(testing::TempDir()) / "recorded.input";
        ASSERT_TRUE(recorder.save(path));
        std::vector<std::string> errors;
        InputPlayer player(loadInputScript(path, errors));
        ASSERT_TRUE(errors.empty()) << errors.front();
        // The player holds the parsed script by now, so the file is no longer needed.
        std::filesystem::remove(path);

        Input replay;
        replay.setPhone(phone);
        // The replay runs at the recorded times, so a line must be due on the very frame it was
        // captured in. A time written slightly too high would arrive one frame late and show up as
        // a difference here.
        for (std::size_t i = 0; i < times.size(); ++i) {
            replay.beginFrame();
            player.apply(times[i], replay);
            EXPECT_EQ(describe(replay), seen[i]) << "frame " << i << " phone " << phone << "\n"
                                                 << recorder.text();
            // The quit is in frame 8 of the sample, and the request stays set in the frame after
            // it.
            EXPECT_EQ(player.quitRequested(), i >= 8) << i;
        }
        EXPECT_TRUE(player.finished());
    }
}

TEST(InputScriptRecord, SavingWhereNoFileCanBeMadeFails) {
    InputRecorder recorder;
    // save also reports the failure on stderr, with the path. The capture has to start before the
    // call, and fetching the text ends it.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(recorder.save("/nonexistent/dir/out.input"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("/nonexistent/dir"), std::string::npos);
}
