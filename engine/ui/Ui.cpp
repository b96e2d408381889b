/*
 * Flattens the active canvases into one list of elements in drawing order, then reads it backwards
 * to find what a pointer lands on and forwards to paint through Dear ImGui. input() routes events
 * and picks the hovered and focused controls, lateFrame() turns those into tints and settles
 * sliders and fields, and draw() lays out again, builds the frame and queues its rendering. What
 * must last between these calls (hover, focus, presses, wheel, the overlay's claim on the mouse)
 * lives in members. The ImGui context opens at the first frame that has a working renderer.
 */
#include "engine/ui/Ui.hpp"

#include "engine/core/Fingerprint.hpp"
#include "engine/core/Log.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Focus.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Painter.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/UiRect.hpp"

#include <SDL.h>
#include <algorithm>
#include <imgui.h>
#include <imgui_impl_sdlrenderer.h>
#include <optional>
#include <set>

namespace engine {

namespace {

// True when an enabled pointer target sits on the object.
bool hasTarget(const Object& object) {
    for (auto& c : object.components())
        if (dynamic_cast<PointerTarget*>(c.get()) && c->activeAndEnabled())
            return true;
    return false;
}

// Calls one handler on the object's enabled pointer targets. Whether a target is enabled is read
// just before its own call, so a handler that disables a later component also keeps the event from
// it.
template <class Method> void send(Object& object, const PointerEvent& event, Method method) {
    if (!object.activeInHierarchy())
        return;
    // Handlers may add components: the targets are listed first.
    std::vector<std::pair<Component*, PointerTarget*>> targets;
    for (auto& c : object.components())
        if (auto* t = dynamic_cast<PointerTarget*>(c.get()))
            targets.emplace_back(c.get(), t);
    for (auto [component, target] : targets)
        if (component->activeAndEnabled())
            (target->*method)(event);
}

// An object waiting for removal (itself or a parent) draws nothing and takes no input from the moment
// its removal is asked: a duplicate that removes itself at creation never shows for a frame.
bool removalPendingInHierarchy(const Object& object) {
    for (const Object* o = &object; o; o = o->transform().parent())
        if (o->removalPending())
            return true;
    return false;
}

InputField* focusedField(World& world) {
    for (InputField* field : world.findAll<InputField>())
        if (field->isFocused())
            return field;
    return nullptr;
}

} // namespace

Ui::Ui(World& world) : world_(world), gui_(world) {
    world_.setService<Ui>(this);
    world_.setService<Gui>(&gui_);
}

// The world must outlive this object: the destructor still calls it, to withdraw the two service
// pointers that would otherwise dangle.
Ui::~Ui() {
    closeImGui();
    world_.setService<Gui>(nullptr);
    world_.setService<Ui>(nullptr);
}

// ---- Layout and pointers ------------------------------------------------------------------------

void Ui::collect() {
    // The list holds plain pointers into the world, so input() and buildFrame() each rebuild it
    // before reading it.
    elements_.clear();
    std::vector<Canvas*> roots;
    for (Canvas* c : world_.findAll<Canvas>())
        if (c->enabled() && c->isRoot() && !removalPendingInHierarchy(c->object()))
            roots.push_back(c);
    // Stable, so canvases with an equal sortingOrder keep the order findAll gave them and do not
    // swap places between frames.
    std::stable_sort(roots.begin(), roots.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : roots) {
        c->refresh();
        visit(c->object(), *c);
    }
}

// Adds an object before its children, depth first: a panel A with children B and C gives A, B, C,
// so C is drawn last and hit first. An inactive child or a disabled nested canvas drops its whole
// subtree. Elements under a nested canvas still carry the root canvas, whose keyNavigation
// therefore decides for them.
void Ui::visit(Object& object, const Canvas& root) {
    if (auto* rect = object.get<UiRect>()) {
        rect->layout();
        elements_.push_back({&object, rect, rect->lastScreenRect(), &root});
    }
    for (Object* child : object.transform().children()) {
        if (!child->activeSelf())
            continue;
        if (auto* nested = child->get<Canvas>(); nested && !nested->enabled())
            continue;
        visit(*child, root);
    }
}

// Goes from the last drawn element to the first. One without an enabled raycast-target graphic
// lets the pointer through to what lies below it. The first that has one ends the search even if
// nothing on it or above it in the hierarchy handles pointers, so it blocks the elements beneath.
Object* Ui::hitAt(Vec2 screen) const {
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        if (!it->screen.contains(screen))
            continue;
        for (auto& c : it->object->components())
            if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->raycastTarget && g->activeAndEnabled())
                return it->object;
    }
    return nullptr;
}

Object* Ui::targetAt(Vec2 screen) {
    for (Object* o = hitAt(screen); o; o = o->transform().parent())
        if (hasTarget(*o))
            return o;
    return nullptr;
}

void Ui::route(const PointerEvent& event) {
    switch (event.type) {
    case PointerEvent::down: {
        Object* target = targetAt(event.position);
        // A press anywhere but on the field being edited ends its edit.
        if (InputField* field = focusedField(world_); field && &field->object() != target)
            field->endEdit();
        if (!target) {
            // A press on nothing forgets this pointer's earlier target, which would otherwise
            // receive the new press's drags and its up.
            presses_.erase(event.pointerId);
            return;
        }
        presses_[event.pointerId] = target;
        send(*target, event, &PointerTarget::onPointerDown);
        return;
    }
    case PointerEvent::drag:
        if (auto it = presses_.find(event.pointerId); it != presses_.end())
            if (Object* target = it->second.get())
                send(*target, event, &PointerTarget::onDrag);
        return;
    case PointerEvent::up:
        if (auto it = presses_.find(event.pointerId); it != presses_.end()) {
            // The entry is copied out and erased before the handler runs, so the press is already
            // over by then, and a target that has gone in the meantime is skipped.
            Ref<Object> target = it->second;
            presses_.erase(it);
            if (target)
                send(*target, event, &PointerTarget::onPointerUp);
        }
        return;
    }
}

void Ui::input() {
    collect();
    Input* in = world_.service<Input>();
    if (!in)
        return;
    if (in->keyDown(Key::f1))
        overlay_.toggle();
    // While the overlay's window is under the mouse, the mouse works the overlay only.
    std::vector<PointerEvent> events;
    for (const PointerEvent& e : in->pointerEvents())
        if (!(overlayWantsMouse_ && e.pointerId == mousePointerId))
            events.push_back(e);
    for (const PointerEvent& e : events) {
        route(e);
        // The pointer took over from the keys.
        if (e.type == PointerEvent::down)
            focusShown_ = false;
    }
    const bool mouse = !in->isPhone();
    // A phone has no resting mouse, so nothing is hovered there; the same holds while the overlay
    // has the mouse.
    hovered_ = mouse && !overlayWantsMouse_ ? targetAt(in->mousePosition()) : nullptr;
    gui_.trackPointers(events, in->mousePosition(), mouse && !overlayWantsMouse_);
    // In the first pass after sceneJustLoaded_ is set, menu commands reach neither the canvases
    // nor the GUI pass: navigate is not even called.
    const bool settled = !sceneJustLoaded_;
    sceneJustLoaded_ = false;
    // The GUI pass gets the commands only when navigate returned false, that is when no canvas
    // menu took them, so one key never works both.
    gui_.trackMenuCommands(settled && !navigate(*in) ? in : nullptr);
}

// Gives the menu commands to the topmost canvas with keyNavigation and returns true when there is
// one, even if no command arrived. The focus is looked up afresh in the current controls on each
// call.
bool Ui::navigate(const Input& in) {
    // The topmost menu canvas with a control that takes input; its controls in drawing order.
    const Canvas* menu = nullptr;
    for (auto it = elements_.rbegin(); it != elements_.rend() && !menu; ++it)
        if (it->canvas->keyNavigation)
            if (auto* s = it->object->get<Selectable>(); s && s->accepting())
                menu = it->canvas;
    if (!menu) {
        focused_ = nullptr;
        return false;
    }
    std::vector<Selectable*> controls;
    std::vector<Rect> rects;
    // Stays 0 when the focused control has gone or stopped taking input, so the focus falls back
    // to the first control. The list cannot be empty: the menu was chosen for having such a
    // control.
    std::size_t at = 0;
    for (const Element& e : elements_)
        if (e.canvas == menu)
            if (auto* s = e.object->get<Selectable>(); s && s->accepting()) {
                if (s == focused_.get())
                    at = controls.size();
                controls.push_back(s);
                rects.push_back(e.screen);
            }
    focused_ = controls[at];
    // While a field is edited its keys are text; Enter ends the edit in the frame it arrives.
    if (focusedField(world_) || editedLastFrame_)
        return true;
    for (MenuCommand command : focusMoves) {
        if (!in.menuCommand(command))
            continue;
        // The first key only shows where the focus is.
        if (!focusShown_) {
            focusShown_ = true;
            continue;
        }
        // The slider is asked first: on a horizontal one left and right change the value, while up
        // and down return false and move the focus.
        if (auto* slider = dynamic_cast<Slider*>(controls[at]); slider && slider->step(command))
            continue;
        if (auto next = moveFocus(rects, at, command)) {
            at = *next;
            focused_ = controls[at];
        }
    }
    if (in.menuCommand(MenuCommand::press)) {
        focusShown_ = true;
        if (auto* button = dynamic_cast<Button*>(controls[at]))
            button->click();
        else if (auto* field = dynamic_cast<InputField*>(controls[at]))
            field->focus();
    }
    // Only the first back button in drawing order is clicked, wherever the focus is.
    if (in.menuCommand(MenuCommand::back))
        for (Selectable* s : controls)
            if (auto* button = dynamic_cast<Button*>(s); button && button->back) {
                button->click();
                break;
            }
    return true;
}

void Ui::handleEvent(const SDL_Event& event) {
    if (event.type == SDL_MOUSEWHEEL) {
        // Several wheel events can arrive between two frames; they add up here until buildFrame
        // hands the sum to ImGui and clears it.
        wheel_ += static_cast<float>(event.wheel.y);
        return;
    }
    if (event.type != SDL_TEXTINPUT && event.type != SDL_KEYDOWN)
        return;
    InputField* field = focusedField(world_);
    if (!field)
        return;
    if (event.type == SDL_TEXTINPUT) {
        field->insertText(event.text.text);
        return;
    }
    switch (event.key.keysym.sym) {
    case SDLK_BACKSPACE:
        field->deleteBackward();
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        field->endEdit();
        break;
    case SDLK_ESCAPE:
        field->cancel();
        break;
    default:
        break;
    }
}

// Order matters here: controls get their state first and fades advance last, so a fade started by
// updateState already receives this frame's time. hovered_ and focused_ come from the preceding
// input().
void Ui::lateFrame() {
    for (Slider* slider : world_.findAll<Slider>())
        slider->refresh();
    bool editing = false;
    for (InputField* field : world_.findAll<InputField>()) {
        field->refresh();
        editing = editing || field->isFocused();
    }
    editedLastFrame_ = editing;
    const Object* hovered = hovered_.get();
    const Selectable* focused = focusShown_ ? focused_.get() : nullptr;
    for (Selectable* s : world_.findAll<Selectable>())
        s->updateState(&s->object() == hovered || s == focused);
    const Time& time = world_.time();
    for (Graphic* g : world_.findAll<Graphic>())
        g->advanceFade(time.deltaTime, time.unscaledDeltaTime);
    // Text input (the on-screen keyboard on phones) is on only while a field is being edited.
    if (context_ && editing != textInputOn_) {
        textInputOn_ = editing;
        if (editing)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
}

// ---- Drawing ------------------------------------------------------------------------------------

bool Ui::openImGui(Renderer& renderer) {
    if (!renderer.ok())
        return false;
    // The context is kept while the SDL renderer is the same; a new one means closing everything
    // and baking the fonts again.
    if (context_ && backendRenderer_ == renderer.sdlRenderer())
        return true;
    closeImGui();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from using its settings and log files on disk.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    fonts_ = std::make_unique<FontCache>(*io.Fonts);
    // Only the backend's drawing is used: the font texture is a sprite texture the renderer owns, so
    // it stays valid whatever order the systems are torn down in.
    ImGui_ImplSDLRenderer_Init(renderer.sdlRenderer());
    backendRenderer_ = renderer.sdlRenderer();
    uploadFonts(renderer);
    // Taken from SDL's real state, so that lateFrame's first comparison switches text input off if
    // it was already on.
    textInputOn_ = SDL_IsTextInputActive();
    // Survives a reopening of the context: a second listener on the same renderer would insert
    // each typed character twice.
    if (!listening_) {
        renderer.addEventListener([this](const SDL_Event& event) { handleEvent(event); });
        listening_ = true;
    }
    return true;
}

void Ui::closeImGui() {
    if (!context_)
        return;
    // The backend's shutdown works on the current context and needs it alive, so it comes before
    // the destruction. fonts_ refers to the atlas that context owned and is of no use after it.
    ImGui::SetCurrentContext(context_);
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui::DestroyContext(context_);
    context_ = nullptr;
    backendRenderer_ = nullptr;
    fonts_.reset();
    atlas_.reset();
}

void Ui::uploadFonts(Renderer& renderer) {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* bytes = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&bytes, &width, &height);
    auto atlas = std::make_shared<Sprite>();
    atlas->path = "(UI font atlas)";
    atlas->width = width;
    atlas->height = height;
    atlas->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Packs four bytes into one 0xRRGGBBAA number, whatever the machine's byte order: 255, 255,
    // 255, 128 becomes 0xFFFFFF80. The copy is needed because the bytes belong to the ImGui atlas
    // and are freed below.
    for (std::size_t i = 0; i < atlas->pixels.size(); ++i) {
        const unsigned char* p = bytes + i * 4;
        atlas->pixels[i] =
            std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    }
    // The old atlas's texture goes when the renderer next drops textures of freed sprites.
    atlas_ = std::move(atlas);
    io.Fonts->SetTexID(static_cast<ImTextureID>(renderer.texture(std::shared_ptr<const Sprite>(atlas_))));
    // The texture has the pixels now; the atlas keeps only its glyph tables until the next bake.
    io.Fonts->ClearTexData();
}

void Ui::drawCanvases(Painter& painter) {
    const InputField* editing = focusedField(world_);
    // On for half a second, off for the next: 1.2 s gives 2, which is even and shows the caret;
    // 1.7 s gives 3 and hides it. Unscaled time keeps it blinking while the game is paused.
    const bool caretOn = static_cast<long long>(world_.time().unscaledTime * 2) % 2 == 0;
    std::set<const Text*> fieldTexts;
    for (const InputField* field : world_.findAll<InputField>())
        fieldTexts.insert(field->textComponent.get());
    std::optional<Rect> focusFrame;
    for (const Element& e : elements_) {
        for (auto& c : e.object->components()) {
            if (!c->activeAndEnabled())
                continue;
            if (auto* image = dynamic_cast<UiImage*>(c.get())) {
                // Without a sprite an image is a plain rectangle of its colour.
                if (!image->sprite) {
                    painter.fill(e.screen, image->drawnColor());
                    continue;
                }
                const Vec2 size{static_cast<float>(image->sprite->width),
                                static_cast<float>(image->sprite->height)};
                const ImagePlacement p = placeImage(
                    e.screen, size, image->preserveAspect ? ScaleMode::scaleToFit : ScaleMode::stretchToFill);
                painter.image(image->sprite, p.screen, p.uv, image->drawnColor());
            } else if (auto* text = dynamic_cast<Text*>(c.get())) {
                // Canvas units to pixels at this element: canvas scaling, object scale and camera zoom.
                const float height = e.rect->size().y;
                // An element 50 units high that covers 100 pixels gives 2, so a font size of 14 is
                // drawn at 28. A height of zero falls back to 1 rather than dividing by it.
                const float scale = height > 0 ? e.screen.height / height : 1;
                const TextLook look{text->font.get(),         text->fontSize * scale, text->bold,
                                    text->drawnColor(),       text->alignment,        text->wordWrap,
                                    fieldTexts.contains(text)};
                const Vec2 end = painter.text(e.screen, text->text, look);
                // The caret stands one pixel after the text's end and is a twelfth of the font
                // size wide, never under a pixel: 3 at 36 pixels, 1 at 10.
                if (editing && caretOn && editing->textComponent.get() == text)
                    painter.fill(
                        {end.x + 1, end.y, std::max(1.0f, look.pixels / 12), painter.lineHeight(look)},
                        look.color);
            }
        }
        // The focus frame goes over everything: the focused control is on the topmost menu canvas.
        if (focusShown_ && focused_ && &focused_->object() == e.object)
            focusFrame = e.screen;
    }
    if (focusFrame)
        drawFocusFrame(painter, *focusFrame);
}

void Ui::buildFrame() {
    // Cleared first, so that the early return below leaves draw() with nothing to render.
    built_ = false;
    Renderer* renderer = world_.service<Renderer>();
    collect();
    if (!renderer || !openImGui(*renderer)) {
        // Without a renderer the GUI pass still runs, with no painter, so the code in it is called
        // in such frames too.
        gui_.beginPass(nullptr);
        world_.runGuiPass();
        gui_.endPass();
        return;
    }
    ImGui::SetCurrentContext(context_);
    // Must come before NewFrame: ImGui locks the atlas from there until Render. A rebuilt atlas
    // has new pixels and glyph positions, so its texture is made again at once.
    if (fonts_->bakeQueued())
        uploadFonts(*renderer);
    ImGuiIO& io = ImGui::GetIO();
    const Screen& screen = world_.screen();
    io.DisplaySize = {static_cast<float>(std::max(screen.width, 1)),
                      static_cast<float>(std::max(screen.height, 1))};
    // ImGui asserts that the time step is above zero, which a frame of no measured time would
    // break.
    io.DeltaTime = std::max(world_.time().unscaledDeltaTime, 1e-4f);
    if (Input* in = world_.service<Input>()) {
        io.MousePos = {in->mousePosition().x, in->mousePosition().y};
        io.MouseDown[0] = in->mouseHeld();
    }
    io.MouseWheel = wheel_;
    wheel_ = 0;

    ImGui::NewFrame();
    // The previous frame's draw commands point into copies_, so it may be emptied only now that
    // NewFrame has made them stale.
    copies_.clear();
    // The background list lies beneath ImGui's windows, so the overlay covers the canvases and the
    // GUI pass.
    Painter painter(*renderer, *fonts_, *ImGui::GetBackgroundDrawList(), copies_);
    drawCanvases(painter);
    gui_.beginPass(&painter);
    world_.runGuiPass();
    gui_.endPass();
    if (overlay_.isOpen())
        overlay_.draw(world_);
    ImGui::Render();
    // Kept for the next input(), which then withholds the mouse's events from the canvases and the
    // GUI pass.
    overlayWantsMouse_ = overlay_.isOpen() && io.WantCaptureMouse;
    built_ = true;
}

// The frame is built even when the renderer is not drawing, since the GUI pass runs inside
// buildFrame; only the rendering is skipped.
void Ui::draw() {
    buildFrame();
    Renderer* renderer = world_.service<Renderer>();
    if (!built_ || !renderer || !renderer->drawing())
        return;
    // What ImGui will draw: its vertices, indices and commands, and the pictures copied among them.
    ImDrawData* data = ImGui::GetDrawData();
    Fingerprint print;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        print.addBytes(list->VtxBuffer.Data,
                       static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
        print.addBytes(list->IdxBuffer.Data,
                       static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
        for (const ImDrawCmd& command : list->CmdBuffer) {
            print.add(command.ClipRect).add(command.TextureId).add(command.VtxOffset).add(command.IdxOffset);
            print.add(command.ElemCount);
            if (command.UserCallback) {
                // A picture's placement and tint live outside the vertex buffers, so without these
                // fields a change of tint alone would leave the fingerprint as it was. The cast
                // requires that a callback in these lists carries an ImageCopy.
                const auto& copy = *static_cast<const ImageCopy*>(command.UserCallbackData);
                print.add(copy.texture).add(copy.uv).add(copy.screen).add(copy.tint);
            }
        }
    }
    // The draw data is fetched when the callback runs, not now, so it must run before the next
    // NewFrame and while this context still exists.
    renderer->drawLater(print.value(), [context = context_] {
        ImGui::SetCurrentContext(context);
        ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    });
}

} // namespace engine
