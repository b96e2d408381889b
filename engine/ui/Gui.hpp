#pragma once

#include "engine/core/Math.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/GuiSkin.hpp"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Painter;
class World;

// How drawTexture fits a picture into a rectangle.
enum class ScaleMode {
    // Fills the rectangle; the picture's proportions change with it.
    stretchToFill,
    // Covers the whole rectangle with the proportions kept; what overflows is cropped.
    scaleAndCrop,
    // Fits inside the rectangle with the proportions kept, centred.
    scaleToFit,
};

// Where a picture lands: the screen rectangle it is drawn over and the part of the picture drawn there
// (uv, fractions of the picture from its top-left).
struct ImagePlacement {
    Rect screen;
    Rect uv{0, 0, 1, 1};
    constexpr bool operator==(const ImagePlacement&) const = default;
};
// The placement of a picture of imageSize (any unit; only the proportions count) in area.
ImagePlacement placeImage(Rect area, Vec2 imageSize, ScaleMode mode);

// What a GUI button or label shows: text, a picture, or both (the picture left of the text).
struct GuiContent {
    std::string text;
    std::shared_ptr<const Sprite> image;
    // Nothing, text, a picture, or both; the one-argument forms convert on their own.
    GuiContent() = default;
    GuiContent(const char* t) : text(t) {}
    GuiContent(std::string t) : text(std::move(t)) {}
    GuiContent(std::shared_ptr<const Sprite> picture) : image(std::move(picture)) {}
    GuiContent(std::string t, std::shared_ptr<const Sprite> picture)
        : text(std::move(t)), image(std::move(picture)) {}
};

// The immediate-mode GUI that scripts call from their onGui hooks, reached as world().service<Gui>().
// Rectangles are screen pixels, origin top-left, y down.
//
// Contract: the UI system tracks this frame's pointers before any script runs, then, while drawing,
// calls every onGui hook; controls drawn in those hooks see the pointers of the frame. A button is
// pressed in the pass in which a pointer comes up inside it after going down inside it (in this frame
// or an earlier one); each such release presses one button only, the first drawn under it. Drawing
// calls outside the pass (or in runs without a renderer) draw nothing, but buttons still answer.
// The skin goes back to the default skin ("Skins/Default", if the content folder has one) at the start
// of every pass.
class Gui {
public:
    // Loads the default skin from the world's content folder when it has one.
    explicit Gui(World& world);

    // ---- Skins and styles ------------------------------------------------------------------------
    // Uses this skin for the rest of the pass; null goes back to the default skin.
    void setSkin(std::shared_ptr<const GuiSkin> skin);
    // The skin in use.
    const GuiSkin& skin() const { return *skin_; }
    // The named style of the skin in use, else of the default skin, else a plain style (and a warning
    // once per name).
    const GuiStyle& style(std::string_view name);

    // ---- Controls ---------------------------------------------------------------------------------
    // Draws a picture into the rectangle; a null sprite draws nothing.
    void drawTexture(Rect rect, const std::shared_ptr<const Sprite>& sprite,
                     ScaleMode mode = ScaleMode::stretchToFill);
    // Draws a button; true in the pass it is pressed.
    bool button(Rect rect, const GuiContent& content, const GuiStyle& style);
    // With the skin's "button" style.
    bool button(Rect rect, const GuiContent& content);
    // Draws text (and/or a picture) in the style's normal state.
    void label(Rect rect, const GuiContent& content, const GuiStyle& style);
    // With the skin's "label" style.
    void label(Rect rect, const GuiContent& content);

    // ---- Keyboard and gamepad focus ----------------------------------------------------------------
    // Makes this pass's buttons a menu: in the next frame the menu keys (when no menu canvas takes
    // them) move a visible focus over the buttons that lie on the screen, Enter, Space or A press the
    // focused one and Escape or B the pass's back button. sideways false leaves left and right to the
    // script (a strip that pages with them). Call it in the pass, before or after its buttons.
    void takeMenuKeys(bool sideways = true);
    // A button that Escape and a gamepad's B press too, in a pass that takes the menu keys.
    bool backButton(Rect rect, const GuiContent& content, const GuiStyle& style);

    // ---- Used by the UI system ---------------------------------------------------------------------
    // Takes this frame's menu commands (null: none reach the GUI pass); after trackPointers.
    void trackMenuCommands(const Input* input);
    // Takes this frame's pointer events (in order) and where the mouse is; hovering counts only with
    // a mouse (hoverMouse false on phones).
    void trackPointers(const std::vector<PointerEvent>& events, Vec2 mouse, bool hoverMouse);
    // Starts a pass that draws through painter (null: the pass only answers buttons), with the
    // default skin in use.
    void beginPass(Painter* painter);
    // Ends the pass: places and draws the focus frame, then drawing stops until the next one.
    void endPass();

private:
    // A pointer held now: where it went down and where it is.
    struct Held {
        Vec2 down, now;
    };
    // A pointer that came up in this frame: where it went down and where it came up.
    struct Release {
        Vec2 down, up;
        bool used = false;
    };
    // The screen in the GUI's pixels.
    Rect screen() const;
    void drawContent(Rect rect, const GuiContent& content, const GuiStyle& style, const GuiStyleState& state);
    bool hovered(Rect rect) const { return hoverMouse_ && rect.contains(mouse_); }
    bool held(Rect rect) const;

    std::shared_ptr<const GuiSkin> defaultSkin_;
    std::shared_ptr<const GuiSkin> skin_;
    GuiStyle plain_;
    std::set<std::string, std::less<>> warned_;
    std::map<int, Held> held_;
    std::vector<Release> releases_;
    Vec2 mouse_;
    bool hoverMouse_ = false;
    Painter* painter_ = nullptr;
    World& world_;
    // The buttons of this pass and of the last, in drawing order; the last pass took the menu keys.
    std::vector<Rect> passButtons_, lastButtons_;
    bool passTakesKeys_ = false, passSideways_ = true;
    bool lastTookKeys_ = false, lastSideways_ = true;
    // The focused button: its index in the last pass and where it was.
    std::size_t focusIndex_ = 0;
    std::optional<Rect> focusRect_;
    bool focusShown_ = false;
    // The button index a press of this frame clicks, and a back press waiting for the back button.
    std::optional<std::size_t> pressIndex_;
    bool backPending_ = false;
};

} // namespace engine
