/*
 * Feeds an Input with hand-built SDL events or with its inject calls, and checks what the game
 * reads back: keys, axes, touches, pointer events, the mouse, quit requests and menu commands.
 * What arrives between two beginFrame calls belongs to one frame. beginFrame drops edges, pointer
 * events and ended touches but keeps what is still held, so the order of beginFrame, events and
 * checks decides the results. The events come from small builder functions, and no window or
 * device is opened.
 */
#include "engine/input/Input.hpp"

#include <SDL.h>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

using namespace engine;

namespace {

// SDL sends further key-downs while a key is held and marks them with a non-zero repeat, which is
// what the last parameter imitates.
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// x and y are fractions of the screen. The default device is an ordinary touch device;
// SDL_MOUSE_TOUCHID marks a finger that SDL made up from the mouse.
SDL_Event fingerEvent(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// which is the mouse id. SDL_TOUCH_MOUSEID there marks a mouse event that SDL made up from a
// finger.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event controllerAxis(SDL_JoystickID pad, SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    // SDL stores the axis in a byte and not as the enum, hence the cast.
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    return e;
}

SDL_Event controllerButton(Uint32 type, SDL_JoystickID pad, SDL_GameControllerButton button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.which = pad;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

struct Axes {
    float horizontal, vertical, jump;
};

// The braces fill the struct by position, so the order here must stay the order of its fields.
Axes axesOf(const Input& input) {
    return {input.axis("Horizontal"), input.axis("Vertical"), input.axis("Jump")};
}

// Positions and deltas are compared exactly, so callers should pick coordinates that a float holds
// without rounding. A failure is reported at a line in here and not at the call.
void expectPointer(const PointerEvent& e, PointerEvent::Type type, int id, Vec2 position, Vec2 delta) {
    EXPECT_EQ(e.type, type);
    EXPECT_EQ(e.pointerId, id);
    EXPECT_EQ(e.position, position);
    EXPECT_EQ(e.delta, delta);
}

} // namespace

TEST(InputKeys, NamesReadBothWaysAndSdlKeysMapToThem) {
    struct Case {
        std::string_view name;
        Key key;
        SDL_Keycode sdl;
    };
    // The rows take both ends of the letters, digits and function keys, so a range shifted by one
    // shows up at one of them.
    const Case cases[] = {
        {"a", Key::a, SDLK_a},
        {"z", Key::z, SDLK_z},
        {"0", Key::digit0, SDLK_0},
        {"9", Key::digit9, SDLK_9},
        {"left", Key::left, SDLK_LEFT},
        {"right", Key::right, SDLK_RIGHT},
        {"up", Key::up, SDLK_UP},
        {"down", Key::down, SDLK_DOWN},
        {"space", Key::space, SDLK_SPACE},
        {"enter", Key::enter, SDLK_RETURN},
        {"escape", Key::escape, SDLK_ESCAPE},
        {"backspace", Key::backspace, SDLK_BACKSPACE},
        {"tab", Key::tab, SDLK_TAB},
        {"f1", Key::f1, SDLK_F1},
        {"f12", Key::f12, SDLK_F12},
        {"leftshift", Key::leftShift, SDLK_LSHIFT},
        {"leftctrl", Key::leftCtrl, SDLK_LCTRL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyName(c.key), c.name);
        EXPECT_EQ(keyFromName(c.name), c.key) << c.name;
        // A new Input for each row, so that a key held from an earlier row cannot stand in for a
        // wrong mapping.
        Input input;
        input.handle(keyEvent(SDL_KEYDOWN, c.sdl));
        EXPECT_TRUE(input.keyHeld(c.key)) << c.name;
    }
    // Names are read without regard to case, and return is a second spelling of enter. A misspelt
    // or empty name gives no key instead of some default.
    EXPECT_EQ(keyFromName("Right"), Key::right);
    EXPECT_EQ(keyFromName("return"), Key::enter);
    EXPECT_EQ(keyFromName("rigth"), std::nullopt);
    EXPECT_EQ(keyFromName(""), std::nullopt);
    Input input;
    // The keypad's enter and the main one are the same key to the game.
    input.handle(keyEvent(SDL_KEYDOWN, SDLK_KP_ENTER));
    EXPECT_TRUE(input.keyHeld(Key::enter));
}

TEST(InputKeys, DownAndUpAreTrueOnlyInTheirFrame) {
    Input input;
    input.beginFrame();
    input.handle(keyEvent(SDL_KEYDOWN, SDLK_RIGHT));
    EXPECT_TRUE(input.keyDown(Key::right));
    EXPECT_TRUE(input.keyHeld(Key::right));
    EXPECT_FALSE(input.keyUp(Key::right));

    // The new frame clears the down edge but not the held state, so the key now reads as held and
    // no longer as down.
    input.beginFrame();
    input.handle(keyEvent(SDL_KEYDOWN, SDLK_RIGHT, true)); // auto-repeat is not a new press
    EXPECT_FALSE(input.keyDown(Key::right));
    EXPECT_TRUE(input.keyHeld(Key::right));

    input.beginFrame();
    input.handle(keyEvent(SDL_KEYUP, SDLK_RIGHT));
    EXPECT_FALSE(input.keyHeld(Key::right));
    EXPECT_TRUE(input.keyUp(Key::right));

    input.beginFrame();
    EXPECT_FALSE(input.keyUp(Key::right));

    // Pressed and released between two frames: both edges are still seen.
    input.beginFrame();
    input.handle(keyEvent(SDL_KEYDOWN, SDLK_SPACE));
    input.handle(keyEvent(SDL_KEYUP, SDLK_SPACE));
    EXPECT_TRUE(input.keyDown(Key::space));
    EXPECT_TRUE(input.keyUp(Key::space));
    EXPECT_FALSE(input.keyHeld(Key::space));
}

TEST(InputAxes, KeysGiveFullDigitalValues) {
    struct Case {
        std::initializer_list<Key> held;
        float horizontal, vertical, jump;
    };
    // Opposite keys cancel, so left with right gives 0. Two keys for the same direction do not add
    // up: right with d is still 1.
    const Case cases[] = {
        {{Key::right}, 1, 0, 0},
        {{Key::d}, 1, 0, 0},
        {{Key::left}, -1, 0, 0},
        {{Key::a}, -1, 0, 0},
        {{Key::left, Key::right}, 0, 0, 0},
        {{Key::right, Key::d}, 1, 0, 0},
        {{Key::up}, 0, 1, 0},
        {{Key::w}, 0, 1, 0},
        {{Key::down}, 0, -1, 0},
        {{Key::s}, 0, -1, 0},
        {{Key::space}, 0, 0, 1},
        {{Key::a, Key::w, Key::space}, -1, 1, 1},
    };
    for (const Case& c : cases) {
        Input input;
        for (Key key : c.held)
            input.injectKey(key, true);
        Axes axes = axesOf(input);
        // The first held key names the failing row, so a row needs at least one key.
        EXPECT_EQ(axes.horizontal, c.horizontal) << keyName(*c.held.begin());
        EXPECT_EQ(axes.vertical, c.vertical) << keyName(*c.held.begin());
        EXPECT_EQ(axes.jump, c.jump) << keyName(*c.held.begin());
    }
}

TEST(InputAxes, DeadZoneCutsSmallStickValuesAndRescalesTheRest) {
    // The first 0.2 of the way is cut and the remaining 0.8 is stretched to the full range, with
    // the sign kept: 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. A raw 1.5 would come out above 1 and is
    // clamped.
    const std::pair<float, float> cases[] = {
        {0, 0}, {0.1f, 0}, {0.2f, 0}, {-0.2f, 0}, {0.6f, 0.5f}, {-0.6f, -0.5f}, {1, 1}, {-1, -1}, {1.5f, 1},
    };
    for (auto [raw, expected] : cases)
        EXPECT_NEAR(applyDeadZone(raw), expected, 1e-6f) << raw;
    // Just past the edge the value starts near zero, (0.201 - 0.2) / 0.8 = 0.00125. Without the
    // stretching it would jump straight to about 0.2.
    EXPECT_GT(applyDeadZone(0.201f), 0);
    EXPECT_LT(applyDeadZone(0.201f), 0.01f);
}

TEST(InputAxes, KeysAndGamepadsAddUpClamped) {
    Input input;
    input.injectGamepadAxis(0, GamepadAxis::leftX, 0.6f);
    // A push of 0.6 counts as 0.5 behind the dead zone, and the sums below start from that: with
    // the left key 0.5 - 1 = -0.5, with the right key 0.5 + 1 = 1.5, clamped to 1.
    EXPECT_NEAR(input.axis("Horizontal"), 0.5f, 1e-6f);
    input.injectKey(Key::left, true);
    EXPECT_NEAR(input.axis("Horizontal"), -0.5f, 1e-6f);
    input.injectKey(Key::left, false);
    input.injectKey(Key::right, true);
    EXPECT_EQ(input.axis("Horizontal"), 1);

    // A second pad adds to the first; the d-pad is digital.
    input.injectKey(Key::right, false);
    input.injectGamepadButton(1, GamepadButton::dpadLeft, true);
    // The stick of pad 0 still gives 0.5, and the d-pad of pad 1 takes off a full 1.
    EXPECT_NEAR(input.axis("Horizontal"), -0.5f, 1e-6f);
    input.injectGamepadAxis(0, GamepadAxis::leftY, 0.1f); // inside the dead zone
    input.injectGamepadButton(1, GamepadButton::dpadUp, true);
    EXPECT_EQ(input.axis("Vertical"), 1);
    input.injectKey(Key::s, true);
    // The d-pad's 1 and the s key's -1 cancel, as opposite keys do.
    EXPECT_EQ(input.axis("Vertical"), 0);
    input.injectGamepadButton(0, GamepadButton::south, true);
    input.injectKey(Key::space, true);
    // Button and key together would make 2, but the axis stops at 1.
    EXPECT_EQ(input.axis("Jump"), 1);

    // A pad that is gone stops counting.
    input.removeGamepad(1);
    // The d-pad press of pad 1 was never released. Removing the pad has to drop it, which leaves
    // the 0.5 of pad 0.
    EXPECT_NEAR(input.axis("Horizontal"), 0.5f, 1e-6f);
}

TEST(InputAxes, SdlControllerEventsFeedTheAxesWithYUp) {
    Input input;
    // No device-added event is needed first: the pad counts from its first axis event. The
    // negative side of a Sint16 is one step longer than the positive one, yet -32768 must give
    // exactly -1, and exactly 1 when y is turned over.
    input.handle(controllerAxis(4, SDL_CONTROLLER_AXIS_LEFTX, -32768));
    input.handle(controllerAxis(4, SDL_CONTROLLER_AXIS_LEFTY, -32768)); // SDL's y is down: this is up
    input.handle(controllerButton(SDL_CONTROLLERBUTTONDOWN, 4, SDL_CONTROLLER_BUTTON_A));
    EXPECT_EQ(input.axis("Horizontal"), -1);
    EXPECT_EQ(input.axis("Vertical"), 1);
    EXPECT_EQ(input.axis("Jump"), 1);
    input.handle(controllerButton(SDL_CONTROLLERBUTTONUP, 4, SDL_CONTROLLER_BUTTON_A));
    EXPECT_EQ(input.axis("Jump"), 0);

    // A pad that is pulled out sends no event that centres its stick, so the removal itself has to
    // bring the axes back to 0.
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 4;
    input.handle(removed);
    EXPECT_EQ(input.axis("Horizontal"), 0);
    EXPECT_EQ(input.axis("Vertical"), 0);
}

TEST(InputAxes, OverridesHoldUntilClearedAndUnknownNamesWarnOnce) {
    Input input;
    input.injectKey(Key::right, true);
    // An override replaces the value instead of adding to it: the right key is held and would give
    // 1, but the axis reads 0.25, in the next frame too.
    input.setAxisOverride("Horizontal", 0.25f);
    input.beginFrame();
    EXPECT_EQ(input.axis("Horizontal"), 0.25f);
    input.setAxisOverride("Vertical", -3);
    // An override is clamped to the axis range like other input, so -3 becomes -1.
    EXPECT_EQ(input.axis("Vertical"), -1);
    input.clearAxisOverride("Horizontal");
    // The right key was held all along, so its value shows again as soon as the override is gone.
    EXPECT_EQ(input.axis("Horizontal"), 1);

    testing::internal::CaptureStderr();
    EXPECT_EQ(input.axis("Speed"), 0);
    EXPECT_EQ(input.axis("Speed"), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Speed"), std::string::npos);
    // The first and the last occurrence are at the same place, so the name was printed once
    // although the axis was read twice.
    EXPECT_EQ(log.find("Speed"), log.rfind("Speed")) << log;
}

TEST(InputTouches, PhasesAcrossFramesAndEndedThenGone) {
    Input input;
    input.setScreenSize(1000, 500);
    input.beginFrame();
    input.handle(fingerEvent(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touch(0).fingerId, 7);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::began);
    EXPECT_EQ(input.touch(0).position, Vec2(500, 250));

    input.beginFrame();
    // No event has come in this frame. beginFrame alone turns began into stationary.
    EXPECT_EQ(input.touch(0).phase, TouchPhase::stationary);
    input.handle(fingerEvent(SDL_FINGERMOTION, 7, 0.51f, 0.5f));
    input.handle(fingerEvent(SDL_FINGERMOTION, 7, 0.52f, 0.5f));
    EXPECT_EQ(input.touch(0).phase, TouchPhase::moved);
    // The two moves add up from 500 to 520. A tolerance is needed because 0.51 and 0.52 are not
    // exact in binary.
    EXPECT_NEAR(input.touch(0).delta.x, 20, 1e-3f); // both moves of the frame

    input.beginFrame();
    EXPECT_EQ(input.touch(0).phase, TouchPhase::stationary);
    EXPECT_EQ(input.touch(0).delta, Vec2());
    input.handle(fingerEvent(SDL_FINGERUP, 7, 0.52f, 0.5f));
    // The finger stays listed for the frame in which it lifts, so that the game can see the ended
    // phase. The next beginFrame removes it.
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::ended);

    input.beginFrame();
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_EQ(input.touch(0).fingerId, -1); // out of range reads as no touch
}

TEST(InputTouches, PointerEventsKeepArrivalOrderAcrossFingers) {
    Input input;
    // With this size, fractions in eighths give whole pixels, such as 0.125 * 800 = 100, so the
    // exact comparisons below hold.
    input.setScreenSize(800, 800);
    input.beginFrame();
    input.handle(fingerEvent(SDL_FINGERDOWN, 3, 0.125f, 0.125f));
    input.handle(fingerEvent(SDL_FINGERDOWN, 5, 0.875f, 0.875f));
    input.handle(fingerEvent(SDL_FINGERMOTION, 3, 0.25f, 0.125f));
    input.handle(fingerEvent(SDL_FINGERUP, 5, 0.75f, 0.875f));
    input.handle(fingerEvent(SDL_FINGERMOTION, 3, 0.25f, 0.375f));
    const auto& events = input.pointerEvents();
    ASSERT_EQ(events.size(), 5u);
    expectPointer(events[0], PointerEvent::down, 3, {100, 100}, {});
    expectPointer(events[1], PointerEvent::down, 5, {700, 700}, {});
    expectPointer(events[2], PointerEvent::drag, 3, {200, 100}, {100, 0});
    // The finger lifts 100 pixels from where it was last seen. The up event carries that move
    // itself, and no drag is put in before it.
    expectPointer(events[3], PointerEvent::up, 5, {600, 700}, {-100, 0});
    expectPointer(events[4], PointerEvent::drag, 3, {200, 300}, {0, 200});
    // Finger 5 has ended but still counts until the next beginFrame, after which finger 3 is left
    // alone.
    EXPECT_EQ(input.touchCount(), 2);

    input.beginFrame();
    EXPECT_TRUE(input.pointerEvents().empty());
    EXPECT_EQ(input.touchCount(), 1);
}

TEST(InputPointers, DesktopMouseIsPointerMinusOneAndNoTouch) {
    Input input;
    input.beginFrame();
    input.handle(mouseMotion(5, 5)); // no button: no pointer event
    input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    input.handle(mouseMotion(15, 20));
    input.handle(mouseButton(SDL_MOUSEBUTTONUP, 15, 22));
    const auto& events = input.pointerEvents();
    ASSERT_EQ(events.size(), 3u);
    expectPointer(events[0], PointerEvent::down, mousePointerId, {10, 20}, {});
    expectPointer(events[1], PointerEvent::drag, mousePointerId, {15, 20}, {5, 0});
    // The delta counts from the last drag at (15, 20) and not from the press at (10, 20).
    expectPointer(events[2], PointerEvent::up, mousePointerId, {15, 22}, {0, 2});
    // On the desktop the mouse makes pointer events but no touch, so code that reads touches does
    // not see it.
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_EQ(input.mousePosition(), Vec2(15, 22));
    EXPECT_FALSE(input.mouseHeld());
}

TEST(InputPointers, PhoneModeMouseIsFingerZeroWithoutAMousePointer) {
    Input input;
    input.setPhone(true);
    input.beginFrame();
    input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touch(0).fingerId, 0);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::began);
    // Exactly one event: the press arrives as finger 0 and must not arrive a second time under the
    // mouse's pointer id.
    ASSERT_EQ(input.pointerEvents().size(), 1u);
    expectPointer(input.pointerEvents()[0], PointerEvent::down, 0, {10, 20}, {});
    // The mouse state is still kept in phone mode, beside the touch it produces.
    EXPECT_TRUE(input.mouseHeld());

    input.beginFrame();
    input.handle(mouseMotion(30, 20));
    EXPECT_EQ(input.touch(0).phase, TouchPhase::moved);
    EXPECT_EQ(input.touch(0).delta, Vec2(20, 0));
    ASSERT_EQ(input.pointerEvents().size(), 1u);
    expectPointer(input.pointerEvents()[0], PointerEvent::drag, 0, {30, 20}, {20, 0});

    input.beginFrame();
    input.handle(mouseButton(SDL_MOUSEBUTTONUP, 30, 20));
    EXPECT_EQ(input.touch(0).phase, TouchPhase::ended);
    ASSERT_EQ(input.pointerEvents().size(), 1u);
    EXPECT_EQ(input.pointerEvents()[0].type, PointerEvent::up);
    EXPECT_EQ(input.pointerEvents()[0].pointerId, 0);
    input.beginFrame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST(InputPointers, SyntheticMouseAndTouchEventsAreNotCountedTwice) {
    for (bool phone : {false, true}) {
        // A mouse click that SDL also reports as a finger of the mouse's touch device.
        Input input;
        input.setPhone(phone);
        input.beginFrame();
        // 0.1 of a 1280 by 720 screen is (128, 72), the spot of the mouse event below. The two
        // stand for one click, and the finger, which carries the mouse's touch id, is the one to
        // be ignored in both modes.
        input.handle(fingerEvent(SDL_FINGERDOWN, 0, 0.1f, 0.1f, SDL_MOUSE_TOUCHID));
        input.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 128, 72));
        ASSERT_EQ(input.pointerEvents().size(), 1u) << phone;
        EXPECT_EQ(input.pointerEvents()[0].pointerId, phone ? 0 : mousePointerId);
        EXPECT_EQ(input.touchCount(), phone ? 1 : 0);

        // A real finger that SDL also reports as a mouse of the touch mouse id.
        Input touched;
        touched.setPhone(phone);
        touched.beginFrame();
        touched.handle(fingerEvent(SDL_FINGERDOWN, 2, 0.5f, 0.5f));
        touched.handle(mouseMotion(640, 360, SDL_TOUCH_MOUSEID));
        touched.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 640, 360, SDL_TOUCH_MOUSEID));
        ASSERT_EQ(touched.pointerEvents().size(), 1u) << phone;
        EXPECT_EQ(touched.pointerEvents()[0].pointerId, 2);
        EXPECT_EQ(touched.touchCount(), 1);
        // The made-up mouse events must leave no trace in the mouse state either, so the button is
        // up and the position is still the initial one.
        EXPECT_FALSE(touched.mouseHeld());
        EXPECT_EQ(touched.mousePosition(), Vec2());
    }
}

TEST(InputWindow, QuitAndWindowCloseRequestQuit) {
    Input input;
    EXPECT_FALSE(input.quitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    input.handle(quit);
    EXPECT_TRUE(input.quitRequested());

    // A second Input, because the first has already been asked to quit and would pass whatever the
    // window event did.
    Input closed;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    closed.handle(close);
    EXPECT_TRUE(closed.quitRequested());
}

TEST(InputMenuCommands, KeysAndGamepadsGiveEachCommandInTheFrameItStarts) {
    struct Case {
        const char* what;
        std::function<void(Input&)> give;
        MenuCommand command;
    };
    // Injected stick values have y pointing up, so -0.7 means down. This is the opposite of SDL's
    // own axis events.
    const std::vector<Case> cases{
        {"Up", [](Input& in) { in.injectKey(Key::up, true); }, MenuCommand::up},
        {"Tab", [](Input& in) { in.injectKey(Key::tab, true); }, MenuCommand::next},
        {"Shift+Tab",
         [](Input& in) {
             in.injectKey(Key::leftShift, true);
             in.injectKey(Key::tab, true);
         },
         MenuCommand::previous},
        {"Enter", [](Input& in) { in.injectKey(Key::enter, true); }, MenuCommand::press},
        {"Space", [](Input& in) { in.injectKey(Key::space, true); }, MenuCommand::press},
        {"Escape", [](Input& in) { in.injectKey(Key::escape, true); }, MenuCommand::back},
        {"d-pad left", [](Input& in) { in.injectGamepadButton(0, GamepadButton::dpadLeft, true); },
         MenuCommand::left},
        {"A", [](Input& in) { in.injectGamepadButton(0, GamepadButton::south, true); }, MenuCommand::press},
        {"B", [](Input& in) { in.injectGamepadButton(0, GamepadButton::east, true); }, MenuCommand::back},
        {"stick down", [](Input& in) { in.injectGamepadAxis(0, GamepadAxis::leftY, -0.7f); },
         MenuCommand::down},
        {"stick right", [](Input& in) { in.injectGamepadAxis(0, GamepadAxis::leftX, 0.7f); },
         MenuCommand::right},
    };
    for (const Case& c : cases) {
        Input input;
        c.give(input);
        // Checks that the input gives its own command and no other, so Shift+Tab must not count as
        // next too. The loop relies on the commands being numbered from 0 without gaps and on back
        // being the last: one added after it would not be checked.
        for (int i = 0; i <= static_cast<int>(MenuCommand::back); ++i)
            EXPECT_EQ(input.menuCommand(static_cast<MenuCommand>(i)),
                      static_cast<MenuCommand>(i) == c.command)
                << c.what << " gives command " << i;
        // The key, button or stick is still held here. The command belongs to the moment it starts
        // and not to the holding.
        input.beginFrame();
        EXPECT_FALSE(input.menuCommand(c.command)) << c.what << ": only in the frame it started";
    }
}

TEST(InputMenuCommands, AStickMovesOncePerPushAndButtonsOncePerPress) {
    Input input;
    input.injectGamepadAxis(0, GamepadAxis::leftX, 0.6f);
    EXPECT_TRUE(input.menuCommand(MenuCommand::right));
    input.beginFrame();
    input.injectGamepadAxis(0, GamepadAxis::leftX, 1.0f); // still pushed
    EXPECT_FALSE(input.menuCommand(MenuCommand::right));
    // The stick is followed from event to event and not from frame to frame, so a return and a new
    // push within one frame count as a new push.
    input.injectGamepadAxis(0, GamepadAxis::leftX, 0.1f); // back to the middle...
    input.injectGamepadAxis(0, GamepadAxis::leftX, 0.9f); // ...and pushed again
    EXPECT_TRUE(input.menuCommand(MenuCommand::right));

    input.beginFrame();
    input.handle(controllerButton(SDL_CONTROLLERBUTTONDOWN, 2, SDL_CONTROLLER_BUTTON_START));
    // The question names no pad, so a button pressed on pad 2 answers it.
    EXPECT_TRUE(input.gamepadButtonDown(GamepadButton::start));
    input.beginFrame();
    input.handle(controllerButton(SDL_CONTROLLERBUTTONDOWN, 2, SDL_CONTROLLER_BUTTON_START)); // a repeat
    // The button was already down, so a second down without an up in between is no new edge.
    EXPECT_FALSE(input.gamepadButtonDown(GamepadButton::start));
    input.handle(controllerButton(SDL_CONTROLLERBUTTONUP, 2, SDL_CONTROLLER_BUTTON_START));
    input.handle(controllerButton(SDL_CONTROLLERBUTTONDOWN, 2, SDL_CONTROLLER_BUTTON_B));
    EXPECT_TRUE(input.gamepadButtonDown(GamepadButton::east));
    // SDL's B is the east button, which gives back, as an escape key press does.
    EXPECT_TRUE(input.menuCommand(MenuCommand::back));
}
