#pragma once

#include "engine/core/Math.hpp"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

union SDL_Event;
struct _SDL_GameController;

namespace engine {

// The keys the game reads. Their names in text (input scripts, files) are keyName's.
// clang-format off
enum class Key {
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    digit0, digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9,
    left, right, up, down, space, enter, escape, backspace, tab,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    leftShift, leftCtrl,
};
// clang-format on
// How many keys there are; Key values run from 0 to keyCount - 1.
constexpr int keyCount = static_cast<int>(Key::leftCtrl) + 1;

// The key with this name ("left", "space", "a", "7", "f1", "leftshift"; any case; "return" = enter).
std::optional<Key> keyFromName(std::string_view name);
// The lower-case name of a key, as keyFromName reads it.
std::string_view keyName(Key key);

// The named axes scripts read, each in -1..1.
inline constexpr std::array<std::string_view, 3> axisNames = {"Horizontal", "Vertical", "Jump"};
// True for a name in axisNames (exact case).
bool isAxisName(std::string_view name);

// A stick value inside this much deflection reads as 0.
constexpr float stickDeadZone = 0.2f;
// A raw stick value (-1..1) with the dead zone cut out: just past it reads ~0, full deflection 1.
float applyDeadZone(float raw);

// The gamepad controls that feed the axes. Stick values are -1..1 with y up (SDL's y is down).
enum class GamepadAxis { leftX, leftY };
// south is A (jump, press), east is B (back), start pauses.
enum class GamepadButton { south, east, start, dpadUp, dpadDown, dpadLeft, dpadRight };
// The gamepad buttons by name, as input scripts write them ("a", "b", "start", "up"...).
std::optional<GamepadButton> gamepadButtonFromName(std::string_view name);
std::string_view gamepadButtonName(GamepadButton button);

// What a player asks of a menu: move the focus, press the focused control, go back. Keys: arrows,
// Tab (Shift+Tab: previous), Enter or Space, Escape; gamepads: d-pad or left stick, A, B.
enum class MenuCommand { up, down, left, right, next, previous, press, back };
// A stick pushed this far along an axis moves a menu's focus once (it must come back to move it again).
constexpr float stickMenuThreshold = 0.5f;

// Where a finger is in its life. An ended touch is listed in the frame it ended, then gone; a finger
// that went down and up between two frames is listed once, as ended.
enum class TouchPhase { began, moved, stationary, ended };

// One finger on the screen.
struct Touch {
    int fingerId = -1;
    // Screen pixels, origin top-left, y down.
    Vec2 position;
    // Movement since the last frame (for a touch that began this frame: since it went down), pixels.
    Vec2 delta;
    TouchPhase phase = TouchPhase::ended;
};

// The pointer id of the mouse's left button (fingers use their finger id).
constexpr int mousePointerId = -1;

// One pointer happening of this frame, for routing to the UI element under the pointer.
struct PointerEvent {
    enum Type { down, drag, up };
    Type type = down;
    // A finger id, or mousePointerId (in phone mode the mouse is finger 0).
    int pointerId = 0;
    // Screen pixels, origin top-left, y down.
    Vec2 position;
    // Movement since this pointer's previous event, pixels; zero for down.
    Vec2 delta;
};

// The input state of one running game: keys, axes, gamepads, touches, pointers and the mouse.
//
// Every frame: beginFrame() once, then handle() each SDL event of the frame (and any inject calls of an
// input script), then the scripts read. "This frame" flags (keyDown, keyUp, touch phases, pointer
// events) describe what arrived since the last beginFrame().
class Input {
public:
    Input() = default;
    // Closes the gamepads it opened; destroy it before SDL_Quit.
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // ---- The frame loop and the window owner ---------------------------------------------------
    // Starts a frame: clears the frame's flags and pointer events, drops touches that ended.
    void beginFrame();
    // Translates one SDL event (keys, fingers, mouse, gamepads, quit).
    void handle(const SDL_Event& event);
    // The window's size in pixels; finger positions arrive normalised and are scaled by it.
    void setScreenSize(int width, int height);
    // Phone mode: the mouse acts as finger 0 (touches and pointer events with id 0, no mouse pointer).
    void setPhone(bool phone) { phone_ = phone; }
    bool isPhone() const { return phone_; }
    // True once the window was closed or SDL_QUIT arrived.
    bool quitRequested() const { return quit_; }
    // Starts SDL's game-controller subsystem, so pads present now and plugged in later connect (their
    // events arrive through handle()). backgroundEvents: pads are read without window focus (headless
    // runs never have focus). False, with the reason logged, when SDL cannot start it.
    bool startGamepads(bool backgroundEvents);

    // ---- Keys ------------------------------------------------------------------------------------
    // The key went down this frame.
    bool keyDown(Key key) const { return keys_[index(key)].down; }
    // The key is down now.
    bool keyHeld(Key key) const { return keys_[index(key)].held; }
    // The key was released this frame.
    bool keyUp(Key key) const { return keys_[index(key)].up; }

    // ---- Axes ------------------------------------------------------------------------------------
    // "Horizontal" (Left/Right, A/D, stick x, d-pad), "Vertical" (Down/Up, S/W, stick y, d-pad) or
    // "Jump" (Space, south button): keys and gamepads added up, clamped to -1..1, unless an override is
    // set. Any other name reads 0 and is warned about once.
    float axis(std::string_view name) const;
    // Makes an axis read this value (clamped to -1..1) until cleared; unknown names are warned and ignored.
    void setAxisOverride(std::string_view name, float value);
    // Gives an axis back to its keys and gamepads.
    void clearAxisOverride(std::string_view name);

    // ---- Gamepad buttons and menu commands ----------------------------------------------------------
    // The button went down on any gamepad this frame.
    bool gamepadButtonDown(GamepadButton button) const { return padDown_[static_cast<int>(button)]; }
    // The player gave this menu command this frame (keys or gamepads).
    bool menuCommand(MenuCommand command) const;

    // ---- Touches, pointers, mouse -----------------------------------------------------------------
    // Fingers down this frame (and those that ended in it), in the order they went down.
    int touchCount() const { return static_cast<int>(fingers_.size()); }
    // The touch at an index of 0..touchCount()-1; any other index gives an ended touch with finger id -1.
    const Touch& touch(int index) const;
    // This frame's pointer events in arrival order.
    const std::vector<PointerEvent>& pointerEvents() const { return pointerEvents_; }
    // The mouse position in window pixels, origin top-left.
    Vec2 mousePosition() const { return mousePosition_; }
    // The left mouse button is down.
    bool mouseHeld() const { return mouseHeld_; }

    // ---- Backend-free input (input scripts, tests); handle() goes through these too ---------------
    // A key goes down or up; repeats of the state it is already in are ignored.
    void injectKey(Key key, bool down);
    // A finger goes down (began), moves (moved) or lifts (ended) at a screen position. A began for a
    // finger already down moves it; moved or ended for an unknown finger, and stationary, do nothing.
    void injectTouch(int fingerId, TouchPhase phase, Vec2 position);
    // The mouse moves to a window position.
    void injectMouseMove(Vec2 position);
    // The left mouse button goes down or up at a window position.
    void injectMouseButton(bool down, Vec2 position);
    // A gamepad stick value, raw (-1..1, y up); the dead zone is applied when the axes are read.
    void injectGamepadAxis(int pad, GamepadAxis axis, float raw);
    // A gamepad button goes down or up.
    void injectGamepadButton(int pad, GamepadButton button, bool down);
    // A gamepad is gone: its values no longer count.
    void removeGamepad(int pad);

private:
    friend class InputRecorder;
    static constexpr int gamepadButtonCount = static_cast<int>(GamepadButton::dpadRight) + 1;
    static constexpr int menuCommandCount = static_cast<int>(MenuCommand::back) + 1;

    // One key, touch or mouse happening as it arrived, kept for the frame so a recorder can write it.
    struct Action {
        enum Kind { keyDown, keyUp, touchDown, touchMove, touchUp, mouseDown, mouseMove, mouseUp };
        Kind kind = keyDown;
        Key key = Key::a;
        int fingerId = 0;
        Vec2 position;
    };
    struct KeyState {
        bool held = false, down = false, up = false;
    };
    struct Finger {
        Touch touch;
        // Where the finger was when the frame began (or where it went down).
        Vec2 frameStart;
    };
    struct Gamepad {
        int id = 0;
        // Null for a pad known only from injected values.
        _SDL_GameController* controller = nullptr;
        float x = 0, y = 0;
        std::array<bool, gamepadButtonCount> held{};
    };

    static int index(Key key) { return static_cast<int>(key); }
    // An axis of axisNames by index; keysOnly leaves out gamepads and overrides (for the recorder).
    float axisValue(int axisIndex, bool keysOnly) const;
    Finger* liveFinger(int fingerId);
    void applyTouch(int fingerId, TouchPhase phase, Vec2 position);
    Gamepad& gamepad(int pad);
    void openGamepad(int deviceIndex);

    std::array<KeyState, keyCount> keys_{};
    std::array<std::optional<float>, axisNames.size()> overrides_{};
    mutable std::set<std::string, std::less<>> warnedAxes_;
    std::vector<Finger> fingers_;
    std::vector<PointerEvent> pointerEvents_;
    std::vector<Action> actions_;
    std::vector<Gamepad> gamepads_;
    // Gamepad buttons that went down this frame, and the menu commands gamepads gave in it.
    std::array<bool, gamepadButtonCount> padDown_{};
    std::array<bool, menuCommandCount> padCommands_{};
    bool gamepadsStarted_ = false;
    Vec2 mousePosition_;
    bool mouseHeld_ = false;
    int screenWidth_ = 1280, screenHeight_ = 720;
    bool phone_ = false;
    bool quit_ = false;
};

} // namespace engine
