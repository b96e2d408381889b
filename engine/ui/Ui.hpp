#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Gui.hpp"
#include "engine/ui/Overlay.hpp"
#include "engine/ui/Painter.hpp"

#include <deque>
#include <map>
#include <memory>
#include <vector>

struct ImGuiContext;
struct SDL_Renderer;
union SDL_Event;

namespace engine {

class FontCache;
class Canvas;
class Painter;
class Renderer;
class Selectable;
struct Sprite;
class UiRect;

// The UI system: the retained elements on canvases, the immediate-mode GUI pass and the developer
// overlay, drawn through Dear ImGui onto the renderer's target. Add it after the other systems; it
// registers itself as the Ui service and its Gui as the Gui service. Without a Renderer (logic tests)
// it still lays out, routes pointers, runs the controls and the GUI pass, and draws nothing.
//
// Each frame: input() lays the canvases out and routes the frame's pointer events (after the renderer
// pumped them); lateFrame() settles sliders and input fields, tints controls and moves colour fades;
// draw() runs after the world was drawn: the canvases (root canvases by sortingOrder, then each tree
// parents first, later siblings on top), then every script's onGui, then the overlay (F1).
class Ui : public System {
public:
    // Registers the services; ImGui starts with the first frame drawn through a renderer.
    explicit Ui(World& world);
    ~Ui() override;
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    // The GUI pass's API (also the Gui service) and the developer overlay.
    Gui& gui() { return gui_; }
    Overlay& overlay() { return overlay_; }

    // The object whose pointer targets take a pointer down at this screen point: the topmost element
    // with a raycast-target graphic under it, or its nearest ancestor with an enabled PointerTarget;
    // null when nothing is hit or the hit element has no target above it (it still blocks the pointer).
    Object* targetAt(Vec2 screen);
    // Routes one pointer event as input() does for each of the frame's events (uses the last layout).
    void route(const PointerEvent& event);
    // Takes one SDL event: text and editing keys for the focused input field, the wheel for the
    // overlay. The renderer's event listener calls it.
    void handleEvent(const SDL_Event& event);

    // The control the menu keys work on (null while no menu canvas has one), and whether its focus
    // frame shows (from the first menu key until a pointer goes down).
    const Selectable* focused() const { return focused_.get(); }
    bool focusShown() const { return focusShown_; }

    // The drawing part of draw() without handing the result to the renderer: lays the canvases out,
    // builds their drawing, runs the GUI pass and the overlay. For benchmarks; draw() calls it.
    void buildFrame();

    // The frame steps described above.
    void input() override;
    void sceneLoaded() override { sceneJustLoaded_ = true; }
    void lateFrame() override;
    void draw() override;

private:
    // An element in drawing order with its screen rectangle and its root canvas.
    struct Element {
        Object* object;
        UiRect* rect;
        Rect screen;
        const Canvas* canvas;
    };
    void collect();
    void visit(Object& object, const Canvas& root);
    // Moves the keyboard focus and presses what it is on, on the canvas that takes the keys; true
    // when a canvas took them (the GUI pass gets them otherwise).
    bool navigate(const Input& in);
    Object* hitAt(Vec2 screen) const;
    void drawCanvases(Painter& painter);
    bool openImGui(Renderer& renderer);
    void closeImGui();
    void uploadFonts(Renderer& renderer);

    World& world_;
    Gui gui_;
    Overlay overlay_;
    std::vector<Element> elements_;
    // The object each held pointer went down on.
    std::map<int, Ref<Object>> presses_;
    Ref<Object> hovered_;
    // The control the keys work on, and whether its frame is shown (from the first key until the
    // pointer is used again).
    Ref<Selectable> focused_;
    bool focusShown_ = false;
    // A field was being edited when the last frame ended: its Enter must not press it again.
    bool editedLastFrame_ = false;
    // A scene's canvases are sorted out by its scripts' first-frame hooks, after the first input:
    // no menu takes keys before that.
    bool sceneJustLoaded_ = true;
    bool textInputOn_ = false;

    ImGuiContext* context_ = nullptr;
    SDL_Renderer* backendRenderer_ = nullptr;
    std::unique_ptr<FontCache> fonts_;
    // The pictures of the frame built, drawn as texture copies when ImGui's lists are rendered.
    std::deque<ImageCopy> copies_;
    // The font atlas as a sprite, so the renderer owns its texture.
    std::shared_ptr<Sprite> atlas_;
    // buildFrame made an ImGui frame that draw() must hand to the renderer.
    bool built_ = false;
    float wheel_ = 0;
    bool overlayWantsMouse_ = false;
    bool listening_ = false;
};

} // namespace engine
