/*
 * Turns SDL events and scripted input into state that game code polls once per frame. handle()
 * translates an event and passes keys, fingers, mouse and gamepad values to the inject functions,
 * which update what is held, set the flags of this frame and queue pointer events. beginFrame()
 * has to run before a frame's events, because it wipes those flags and queues while held keys,
 * live fingers and stick values carry over. Axes are not stored: axis() works them out from the
 * held state whenever it is asked, unless an override is set.
 */
#include "engine/input/Input.hpp"

#include "engine/core/Log.hpp"

#include <SDL.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace engine {
namespace {

// In the order of Key.
// clang-format off
constexpr std::array<std::string_view, keyCount> keyNames = {
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u",
    "v", "w", "x", "y", "z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "left", "right", "up", "down", "space", "enter", "escape", "backspace", "tab",
    "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12",
    "leftshift", "leftctrl",
};
// clang-format on

enum AxisIndex { horizontal, vertical, jump };

// SDL stick values run from -32768 to 32767. Dividing by the positive end makes full right exactly
// 1, and leaves the negative end a hair below -1, which handle() cuts off.
constexpr float sdlStickMax = 32767.0f;

// Relies on Key listing letters, digits and function keys consecutively, as SDL's codes do: SDLK_c
// - SDLK_a is 2, and Key::a plus 2 is Key::c.
Key offsetKey(Key first, int offset) {
    return static_cast<Key>(static_cast<int>(first) + offset);
}

// The keys that are not in a contiguous range of SDL key codes.
constexpr std::pair<SDL_Keycode, Key> namedSdlKeys[] = {
    {SDLK_LEFT, Key::left},      {SDLK_RIGHT, Key::right},      {SDLK_UP, Key::up},
    {SDLK_DOWN, Key::down},      {SDLK_SPACE, Key::space},      {SDLK_RETURN, Key::enter},
    {SDLK_KP_ENTER, Key::enter}, {SDLK_ESCAPE, Key::escape},    {SDLK_BACKSPACE, Key::backspace},
    {SDLK_TAB, Key::tab},        {SDLK_LSHIFT, Key::leftShift}, {SDLK_LCTRL, Key::leftCtrl},
};

// Buttons missing from this table give nullopt in buttonFromSdl(), so handle() drops their events.
constexpr std::pair<Uint8, GamepadButton> sdlButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, GamepadButton::south},
    {SDL_CONTROLLER_BUTTON_B, GamepadButton::east},
    {SDL_CONTROLLER_BUTTON_START, GamepadButton::start},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, GamepadButton::dpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, GamepadButton::dpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, GamepadButton::dpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, GamepadButton::dpadRight},
};

// In the order of GamepadButton.
constexpr std::array<std::string_view, 7> gamepadButtonNames = {"a",    "b",    "start", "up",
                                                                "down", "left", "right"};

// The menu command a gamepad button gives, if any.
std::optional<MenuCommand> menuCommandOf(GamepadButton button) {
    switch (button) {
    case GamepadButton::south:
        return MenuCommand::press;
    case GamepadButton::east:
        return MenuCommand::back;
    case GamepadButton::dpadUp:
        return MenuCommand::up;
    case GamepadButton::dpadDown:
        return MenuCommand::down;
    case GamepadButton::dpadLeft:
        return MenuCommand::left;
    case GamepadButton::dpadRight:
        return MenuCommand::right;
    // start still shows up in gamepadButtonDown(), but sets no menu command.
    case GamepadButton::start:
        break;
    }
    return std::nullopt;
}

std::optional<Key> keyFromSdl(SDL_Keycode code) {
    if (code >= SDLK_a && code <= SDLK_z)
        return offsetKey(Key::a, code - SDLK_a);
    if (code >= SDLK_0 && code <= SDLK_9)
        return offsetKey(Key::digit0, code - SDLK_0);
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return offsetKey(Key::f1, code - SDLK_F1);
    for (auto [sdl, key] : namedSdlKeys)
        if (sdl == code)
            return key;
    return std::nullopt;
}

std::optional<GamepadButton> buttonFromSdl(Uint8 button) {
    for (auto [sdl, ours] : sdlButtons)
        if (sdl == button)
            return ours;
    return std::nullopt;
}

// The result indexes overrides_ and is matched against AxisIndex in axisValue(), so axisNames and
// that enum must keep the same order.
std::optional<int> axisIndex(std::string_view name) {
    for (std::size_t i = 0; i < axisNames.size(); ++i)
        if (axisNames[i] == name)
            return static_cast<int>(i);
    return std::nullopt;
}

// Opposite directions held together cancel out to 0.
float digital(bool plus, bool minus) {
    return (plus ? 1.0f : 0.0f) - (minus ? 1.0f : 0.0f);
}

} // namespace

std::optional<Key> keyFromName(std::string_view name) {
    std::string lower(name);
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char
    // parameter for names with non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "return")
        return Key::enter;
    for (int i = 0; i < keyCount; ++i)
        if (keyNames[i] == lower)
            return static_cast<Key>(i);
    return std::nullopt;
}

// Case matters here, unlike in keyFromName(): "A" finds nothing.
std::optional<GamepadButton> gamepadButtonFromName(std::string_view name) {
    for (std::size_t i = 0; i < gamepadButtonNames.size(); ++i)
        if (gamepadButtonNames[i] == name)
            return static_cast<GamepadButton>(i);
    return std::nullopt;
}

std::string_view gamepadButtonName(GamepadButton button) {
    return gamepadButtonNames[static_cast<std::size_t>(button)];
}

std::string_view keyName(Key key) {
    return keyNames[static_cast<int>(key)];
}

bool isAxisName(std::string_view name) {
    return axisIndex(name).has_value();
}

// The range beyond the dead zone is stretched back to 0..1 so that the value does not jump at its
// edge. With a dead zone of 0.2, raw 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and raw -0.6 gives -0.5.
float applyDeadZone(float raw) {
    float magnitude = std::abs(raw);
    if (magnitude <= stickDeadZone)
        return 0;
    float scaled = std::min(1.0f, (magnitude - stickDeadZone) / (1.0f - stickDeadZone));
    return raw < 0 ? -scaled : scaled;
}

Input::~Input() {
    // After SDL_Quit the controllers are already gone; closing them then would touch freed memory.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        for (Gamepad& pad : gamepads_)
            if (pad.controller)
                SDL_GameControllerClose(pad.controller);
    // Gives back the one subsystem reference startGamepads() took, after the controllers that
    // depend on it are closed.
    if (gamepadsStarted_)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Input::startGamepads(bool backgroundEvents) {
    // A second call must not initialise again: SDL counts the starts, and the destructor quits
    // only once. Its backgroundEvents value has no effect.
    if (gamepadsStarted_)
        return true;
    if (backgroundEvents)
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log::warning("input: gamepads cannot be used: ", SDL_GetError());
        return false;
    }
    gamepadsStarted_ = true;
    return true;
}

void Input::beginFrame() {
    for (KeyState& key : keys_)
        key.down = key.up = false;
    // Ended touches have to go before the loop below, which sets every remaining finger to
    // stationary and would bring a lifted one back to life.
    std::erase_if(fingers_, [](const Finger& f) { return f.touch.phase == TouchPhase::ended; });
    for (Finger& f : fingers_) {
        f.touch.phase = TouchPhase::stationary;
        f.touch.delta = {};
        // Later moves in this frame measure their delta from here, so it adds up over several
        // events.
        f.frameStart = f.touch.position;
    }
    pointerEvents_.clear();
    actions_.clear();
    padDown_.fill(false);
    padCommands_.fill(false);
}

void Input::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        quit_ = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            quit_ = true;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Auto-repeat is not a new press, so it must not set the down flag.
        if (event.key.repeat)
            break;
        if (auto key = keyFromSdl(event.key.keysym.sym))
            injectKey(*key, event.type == SDL_KEYDOWN);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Fingers made up from mouse clicks: the mouse events themselves are used.
        if (event.tfinger.touchId == SDL_MOUSE_TOUCHID)
            break;
        TouchPhase phase = event.type == SDL_FINGERDOWN ? TouchPhase::began
                           : event.type == SDL_FINGERUP ? TouchPhase::ended
                                                        : TouchPhase::moved;
        // SDL gives finger coordinates as fractions of the window: x 0.5 on a width of 1280
        // becomes pixel 640.
        Vec2 position{event.tfinger.x * static_cast<float>(screenWidth_),
                      event.tfinger.y * static_cast<float>(screenHeight_)};
        injectTouch(static_cast<int>(event.tfinger.fingerId), phase, position);
        break;
    }
    case SDL_MOUSEMOTION:
        // Mouse events made up from touches: the finger events themselves are used.
        if (event.motion.which != SDL_TOUCH_MOUSEID)
            injectMouseMove({static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
            injectMouseButton(event.type == SDL_MOUSEBUTTONDOWN,
                              {static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
        break;
    // For an added pad SDL's which is a device index, used only to open it. In the removed, axis
    // and button events it is the joystick instance id, which is what Gamepad::id holds.
    case SDL_CONTROLLERDEVICEADDED:
        openGamepad(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        removeGamepad(event.cdevice.which);
        break;
    case SDL_CONTROLLERAXISMOTION: {
        float raw = std::max(-1.0f, static_cast<float>(event.caxis.value) / sdlStickMax);
        // SDL reports a stick pushed up as negative, so y is negated: -16384 becomes about 0.5.
        // Motion on axes other than the left stick's is dropped.
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            injectGamepadAxis(event.caxis.which, GamepadAxis::leftX, raw);
        else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            injectGamepadAxis(event.caxis.which, GamepadAxis::leftY, -raw);
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (auto button = buttonFromSdl(event.cbutton.button))
            injectGamepadButton(event.cbutton.which, *button, event.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    default:
        break;
    }
}

// Only finger events handled afterwards use the new size; positions already stored are not
// rescaled.
void Input::setScreenSize(int width, int height) {
    screenWidth_ = width;
    screenHeight_ = height;
}

float Input::axis(std::string_view name) const {
    auto i = axisIndex(name);
    if (!i) {
        // emplace() reports true only the first time a name is inserted, which keeps a script that
        // polls a wrong name each frame from flooding the log.
        if (warnedAxes_.emplace(name).second)
            log::warning("input: unknown axis '", name, "' reads 0 (axes: Horizontal, Vertical, Jump)");
        return 0;
    }
    // An override replaces the keys and gamepads entirely instead of being added to them.
    if (overrides_[*i])
        return *overrides_[*i];
    return axisValue(*i, false);
}

float Input::axisValue(int axisIndex, bool keysOnly) const {
    auto held = [this](Key key) { return keyHeld(key); };
    float value = 0;
    switch (axisIndex) {
    case horizontal:
        value = digital(held(Key::right) || held(Key::d), held(Key::left) || held(Key::a));
        break;
    case vertical:
        value = digital(held(Key::up) || held(Key::w), held(Key::down) || held(Key::s));
        break;
    case jump:
        value = held(Key::space) ? 1.0f : 0.0f;
        break;
    }
    if (keysOnly)
        return value;
    // The dead zone is applied to each pad before adding, so slight drift on several resting
    // sticks cannot sum to movement.
    for (const Gamepad& pad : gamepads_) {
        auto padHeld = [&pad](GamepadButton b) { return pad.held[static_cast<int>(b)]; };
        switch (axisIndex) {
        case horizontal:
            value += applyDeadZone(pad.x) +
                     digital(padHeld(GamepadButton::dpadRight), padHeld(GamepadButton::dpadLeft));
            break;
        case vertical:
            value += applyDeadZone(pad.y) +
                     digital(padHeld(GamepadButton::dpadUp), padHeld(GamepadButton::dpadDown));
            break;
        case jump:
            value += padHeld(GamepadButton::south) ? 1.0f : 0.0f;
            break;
        }
    }
    // Only the total is clamped, so sources can offset each other: the left key with a stick at
    // raw 0.6 gives -1 + 0.5 = -0.5, while the right key with it gives 1.5, cut to 1.
    return clamp(value, -1, 1);
}

void Input::setAxisOverride(std::string_view name, float value) {
    if (auto i = axisIndex(name))
        overrides_[*i] = clamp(value, -1, 1);
    else
        log::warning("input: cannot set unknown axis '", name, "'");
}

void Input::clearAxisOverride(std::string_view name) {
    if (auto i = axisIndex(name))
        overrides_[*i].reset();
}

// The reference points into fingers_, so it must not be kept past the next beginFrame() or new
// touch. The fallback is static so that it outlives the call.
const Touch& Input::touch(int index) const {
    static const Touch none;
    if (index < 0 || index >= touchCount())
        return none;
    return fingers_[index].touch;
}

void Input::injectKey(Key key, bool down) {
    KeyState& state = keys_[index(key)];
    // Dropping repeats of the same state keeps the flags and the recorded actions to real changes.
    if (state.held == down)
        return;
    // down and up are separate from held so that a key tapped between two frames is not lost: it
    // ends with held false but both flags true.
    state.held = down;
    (down ? state.down : state.up) = true;
    actions_.push_back({down ? Action::keyDown : Action::keyUp, key, 0, {}});
}

void Input::injectTouch(int fingerId, TouchPhase phase, Vec2 position) {
    // Indexed by TouchPhase, so the order must match. The third entry only fills the place of
    // stationary, which returns before the lookup.
    static constexpr Action::Kind kinds[] = {Action::touchDown, Action::touchMove, Action::touchMove,
                                             Action::touchUp};
    if (phase == TouchPhase::stationary)
        return;
    // Recorded before applyTouch() decides whether the event has any effect, so a move of an
    // unknown finger is recorded too.
    actions_.push_back({kinds[static_cast<int>(phase)], Key::a, fingerId, position});
    applyTouch(fingerId, phase, position);
}

// Ended touches are skipped so that a finger id reused within one frame starts a second entry and
// leaves the finished one listed. The pointer is valid only until fingers_ changes.
Input::Finger* Input::liveFinger(int fingerId) {
    for (Finger& f : fingers_)
        if (f.touch.fingerId == fingerId && f.touch.phase != TouchPhase::ended)
            return &f;
    return nullptr;
}

// Updates touches and pointer events without recording an action. Phone mode calls it directly for
// the mouse, whose action is already recorded as a mouse one.
void Input::applyTouch(int fingerId, TouchPhase phase, Vec2 position) {
    Finger* finger = liveFinger(fingerId);
    if (phase == TouchPhase::began && !finger) {
        fingers_.push_back({{fingerId, position, {}, TouchPhase::began}, position});
        pointerEvents_.push_back({PointerEvent::down, fingerId, position, {}});
        return;
    }
    // A began for a finger that is already down gets past this check and is handled as a move,
    // giving a drag event.
    if (!finger || phase == TouchPhase::stationary)
        return;
    Touch& touch = finger->touch;
    // step counts from the previous event and delta from the start of the frame. A finger starting
    // at x 100 that moves to 110 and then 130 gives steps of 10 and 20, and a delta of 30. step
    // must be taken before the position is overwritten.
    Vec2 step = position - touch.position;
    touch.position = position;
    touch.delta = position - finger->frameStart;
    // A finger that began this frame stays began when it moves, so readers do not miss its start;
    // lifting overrides any phase.
    if (phase == TouchPhase::ended)
        touch.phase = TouchPhase::ended;
    else if (touch.phase == TouchPhase::stationary)
        touch.phase = TouchPhase::moved;
    PointerEvent::Type type = phase == TouchPhase::ended ? PointerEvent::up : PointerEvent::drag;
    pointerEvents_.push_back({type, fingerId, position, step});
}

void Input::injectMouseMove(Vec2 position) {
    Vec2 step = position - mousePosition_;
    mousePosition_ = position;
    actions_.push_back({Action::mouseMove, Key::a, mousePointerId, position});
    // Without the button held, only the position and the recorded action change; hovering gives no
    // pointer event.
    if (!mouseHeld_)
        return;
    if (phone_)
        applyTouch(0, TouchPhase::moved, position);
    else
        pointerEvents_.push_back({PointerEvent::drag, mousePointerId, position, step});
}

void Input::injectMouseButton(bool down, Vec2 position) {
    if (mouseHeld_ == down)
        return;
    // The release may come at a new position with no motion event before it, so the up event
    // carries that last step.
    Vec2 step = down ? Vec2{} : position - mousePosition_;
    mousePosition_ = position;
    mouseHeld_ = down;
    actions_.push_back({down ? Action::mouseDown : Action::mouseUp, Key::a, mousePointerId, position});
    if (phone_)
        applyTouch(0, down ? TouchPhase::began : TouchPhase::ended, position);
    else
        pointerEvents_.push_back(
            {down ? PointerEvent::down : PointerEvent::up, mousePointerId, position, step});
}

// Finds the pad or adds it on first use, which lets injected values work without a real device.
// Adding or removing a pad can invalidate the returned reference.
Input::Gamepad& Input::gamepad(int pad) {
    for (Gamepad& g : gamepads_)
        if (g.id == pad)
            return g;
    return gamepads_.emplace_back(Gamepad{.id = pad});
}

void Input::injectGamepadAxis(int pad, GamepadAxis axis, float raw) {
    Gamepad& g = gamepad(pad);
    float& value = axis == GamepadAxis::leftX ? g.x : g.y;
    // The old value is kept to detect the crossing: 0.3 to 0.6 gives a command, 0.6 to 0.9 does
    // not, and neither does a jump from 0.6 to -0.6, since the stick was never seen below the
    // threshold.
    const float before = value;
    value = clamp(raw, -1, 1);
    // A push past the threshold moves a menu's focus once; the stick must come back to move it again.
    if (std::abs(before) < stickMenuThreshold && std::abs(value) >= stickMenuThreshold) {
        const bool plus = value > 0;
        const MenuCommand command = axis == GamepadAxis::leftX
                                        ? (plus ? MenuCommand::right : MenuCommand::left)
                                        : (plus ? MenuCommand::up : MenuCommand::down);
        padCommands_[static_cast<int>(command)] = true;
    }
}

void Input::injectGamepadButton(int pad, GamepadButton button, bool down) {
    bool& held = gamepad(pad).held[static_cast<int>(button)];
    // held is kept per pad, so a press on a second pad counts even while the first holds the same
    // button. Repeated downs on one pad do not.
    if (down && !held) {
        padDown_[static_cast<int>(button)] = true;
        if (auto command = menuCommandOf(button))
            padCommands_[static_cast<int>(*command)] = true;
    }
    // Releasing leaves padDown_ and padCommands_ set until beginFrame(), so a quick tap is still
    // seen.
    held = down;
}

bool Input::menuCommand(MenuCommand command) const {
    if (padCommands_[static_cast<int>(command)])
        return true;
    switch (command) {
    case MenuCommand::up:
        return keyDown(Key::up);
    case MenuCommand::down:
        return keyDown(Key::down);
    case MenuCommand::left:
        return keyDown(Key::left);
    case MenuCommand::right:
        return keyDown(Key::right);
    case MenuCommand::next:
        // Shift is looked at when the menu asks, not when Tab went down.
        return keyDown(Key::tab) && !keyHeld(Key::leftShift);
    case MenuCommand::previous:
        return keyDown(Key::tab) && keyHeld(Key::leftShift);
    case MenuCommand::press:
        return keyDown(Key::enter) || keyDown(Key::space);
    case MenuCommand::back:
        return keyDown(Key::escape);
    }
    return false;
}

void Input::openGamepad(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        log::warning("input: gamepad ", deviceIndex, " could not be opened: ", SDL_GetError());
        return;
    }
    // If values were already injected under this instance id, the opened controller is attached to
    // that same entry.
    Gamepad& pad = gamepad(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)));
    // SDL counts opens of the same pad: keep one.
    if (pad.controller) {
        SDL_GameControllerClose(controller);
        return;
    }
    pad.controller = controller;
    const char* name = SDL_GameControllerName(controller);
    log::info("input: gamepad connected: ", name ? name : "unnamed");
}

void Input::removeGamepad(int pad) {
    // Searches directly because gamepad() would add an entry for an unknown id.
    auto gone =
        std::find_if(gamepads_.begin(), gamepads_.end(), [pad](const Gamepad& g) { return g.id == pad; });
    if (gone == gamepads_.end())
        return;
    if (gone->controller && SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        SDL_GameControllerClose(gone->controller);
    // Dropping the entry also drops its held buttons and stick values, so an axis cannot stay
    // stuck when a pad is unplugged mid-push.
    gamepads_.erase(gone);
}

} // namespace engine
