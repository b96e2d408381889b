/*
 * Draws immediate-mode controls and decides which button was pressed, by pointer or by menu key.
 * Buttons have no identity beyond their index in drawing order. Pointer events become releases
 * that buttons claim as they are drawn, while menu commands are worked out on the rectangles of
 * the previous pass and leave a button index for the coming pass to match. endPass then carries
 * the focus over to the new buttons and hands their rectangles to the next frame.
 */
#include "engine/ui/Gui.hpp"

#include "engine/core/Files.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Assets.hpp"
#include "engine/ui/Focus.hpp"
#include "engine/ui/Painter.hpp"

#include <filesystem>

namespace engine {

namespace {

constexpr const char* defaultSkinPath = "Skins/Default";

// Padding larger than the rectangle gives a size of zero, not a negative one.
Rect inset(Rect r, const Padding& p) {
    return {r.x + p.left, r.y + p.top, std::max(0.0f, r.width - p.left - p.right),
            std::max(0.0f, r.height - p.top - p.bottom)};
}

TextLook lookOf(const GuiStyle& style, const GuiStyleState& state) {
    return {style.font.get(), static_cast<float>(style.pixelSize()),
            style.bold,       state.textColor,
            style.alignment,  style.wordWrap};
}

} // namespace

ImagePlacement placeImage(Rect area, Vec2 imageSize, ScaleMode mode) {
    // An empty picture or area has no usable proportions, so it is stretched as well; this keeps
    // the divisions below from dividing by zero.
    if (mode == ScaleMode::stretchToFill || imageSize.x <= 0 || imageSize.y <= 0 || area.width <= 0 ||
        area.height <= 0)
        return {area};
    const float areaAspect = area.width / area.height, imageAspect = imageSize.x / imageSize.y;
    if (mode == ScaleMode::scaleToFit) {
        // A 200 by 100 picture in a 100 by 100 area has aspect 2 against 1: it gets the full
        // width, a height of 50 and a gap of 25 above and below.
        if (imageAspect > areaAspect) {
            const float h = area.width / imageAspect;
            return {{area.x, area.y + (area.height - h) / 2, area.width, h}};
        }
        const float w = area.height * imageAspect;
        return {{area.x + (area.width - w) / 2, area.y, w, area.height}};
    }
    // scaleAndCrop: the whole area is drawn; the picture's middle part that has the area's proportions.
    if (imageAspect > areaAspect) {
        // The same picture cropped to that area gives part = 0.5, so the middle half from u = 0.25
        // to 0.75 is drawn.
        const float part = areaAspect / imageAspect;
        return {area, {(1 - part) / 2, 0, part, 1}};
    }
    const float part = imageAspect / areaAspect;
    return {area, {0, (1 - part) / 2, 1, part}};
}

// A missing default skin is silent and a broken one is logged; both end with an empty skin.
// defaultSkin_ and skin_ are therefore set from here on, which skin() and style() rely on when
// they dereference them unchecked.
Gui::Gui(World& world) : world_(world) {
    std::string error;
    std::filesystem::path skinFile = world.assetsDir() / defaultSkinPath;
    // Appends to the file name; the / operator would add a folder level instead.
    skinFile += ".json";
    if (!world.assetsDir().empty() && fileExists(skinFile)) {
        defaultSkin_ = GuiSkin::loadAsset(world.assets(), defaultSkinPath, error);
        if (!defaultSkin_)
            log::error(error);
    }
    if (!defaultSkin_)
        defaultSkin_ = std::make_shared<GuiSkin>();
    skin_ = defaultSkin_;
}

void Gui::setSkin(std::shared_ptr<const GuiSkin> skin) {
    skin_ = skin ? std::move(skin) : defaultSkin_;
}

const GuiStyle& Gui::style(std::string_view name) {
    if (const GuiStyle* s = skin_->find(name))
        return *s;
    if (const GuiStyle* s = defaultSkin_->find(name))
        return *s;
    // insert reports true only for a name not seen before, which limits the warning to once per
    // name even though style() may run every frame.
    if (warned_.insert(std::string(name)).second)
        log::warning("no GUI style \"", name, "\" in skin \"", skin_->path, "\": a plain style stands in");
    return plain_;
}

// Releases last for one frame, but held_ carries over, so a press may go down in one frame and
// come up many frames later.
void Gui::trackPointers(const std::vector<PointerEvent>& events, Vec2 mouse, bool hoverMouse) {
    releases_.clear();
    mouse_ = mouse;
    hoverMouse_ = hoverMouse;
    for (const PointerEvent& e : events) {
        switch (e.type) {
        case PointerEvent::down:
            held_[e.pointerId] = {e.position, e.position};
            // Using a pointer hides the focus frame until a menu key brings it back.
            focusShown_ = false;
            break;
        case PointerEvent::drag:
            if (auto it = held_.find(e.pointerId); it != held_.end())
                it->second.now = e.position;
            break;
        case PointerEvent::up:
            // A pointer whose down was not recorded here cannot make a release.
            if (auto it = held_.find(e.pointerId); it != held_.end()) {
                releases_.push_back({it->second.down, e.position});
                held_.erase(it);
            }
            break;
        }
    }
}

// Works on the buttons of the last pass, since this frame's have not been drawn yet. Both pending
// results are cleared before the early returns, so no old press survives them.
void Gui::trackMenuCommands(const Input* input) {
    pressIndex_.reset();
    backPending_ = false;
    if (!input || !lastTookKeys_)
        return;
    // Only buttons on the screen take the focus (a strip's other pages do not).
    std::vector<Rect> shown;
    std::vector<std::size_t> indices;
    // A position in shown, not in lastButtons_. It stays at the first visible button when the
    // focused one is off the screen.
    std::size_t at = 0;
    const Rect view = screen();
    for (std::size_t i = 0; i < lastButtons_.size(); ++i) {
        const Rect& r = lastButtons_[i];
        if (r.x + r.width <= view.x || r.x >= view.x + view.width || r.y + r.height <= view.y ||
            r.y >= view.y + view.height)
            continue;
        if (i == focusIndex_)
            at = shown.size();
        shown.push_back(r);
        indices.push_back(i);
    }
    if (shown.empty())
        return;
    for (MenuCommand command : focusMoves) {
        if (!input->menuCommand(command) ||
            (!lastSideways_ && (command == MenuCommand::left || command == MenuCommand::right)))
            continue;
        // The first key only shows where the focus is.
        if (!focusShown_) {
            focusShown_ = true;
            continue;
        }
        if (auto next = moveFocus(shown, at, command))
            at = *next;
    }
    // Translates back to an index over all buttons, because button() counts the hidden ones too.
    // If only buttons 3 to 5 are visible, position 1 stands for button 4.
    focusIndex_ = indices[at];
    focusRect_ = shown[at];
    // A press clicks at once even when the focus was not showing yet, unlike the move keys, whose
    // first use only reveals it.
    if (input->menuCommand(MenuCommand::press)) {
        focusShown_ = true;
        pressIndex_ = focusIndex_;
    }
    backPending_ = input->menuCommand(MenuCommand::back);
}

Rect Gui::screen() const {
    return {0, 0, static_cast<float>(world_.screen().width), static_cast<float>(world_.screen().height)};
}

void Gui::takeMenuKeys(bool sideways) {
    passTakesKeys_ = true;
    passSideways_ = sideways;
}

// passSideways_ needs no reset: it only counts after a pass that called takeMenuKeys, which sets
// it.
void Gui::beginPass(Painter* painter) {
    painter_ = painter;
    skin_ = defaultSkin_;
    passButtons_.clear();
    passTakesKeys_ = false;
}

void Gui::endPass() {
    // The focus stays on the button nearest to where it was: buttons move as a strip slides, and
    // a page that replaces the buttons hands the focus to the one in the same place.
    if (passTakesKeys_ && !passButtons_.empty()) {
        auto centre = [](Rect r) { return Vec2{r.x + r.width / 2, r.y + r.height / 2}; };
        std::size_t nearest = 0;
        // With no remembered place, the first button of the pass gets the focus.
        if (focusRect_) {
            // A negative best means no candidate yet. Squared distances order the same way as real
            // ones, so no square root is needed.
            float best = -1;
            for (std::size_t i = 0; i < passButtons_.size(); ++i) {
                const Vec2 d = centre(passButtons_[i]) - centre(*focusRect_);
                const float distance = d.x * d.x + d.y * d.y;
                if (best < 0 || distance < best) {
                    best = distance;
                    nearest = i;
                }
            }
        }
        focusIndex_ = nearest;
        focusRect_ = passButtons_[nearest];
        // Drawn after the pass's controls, so that none of them covers the frame.
        if (painter_ && focusShown_)
            drawFocusFrame(*painter_, *focusRect_);
    }
    lastButtons_ = std::move(passButtons_);
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
    passButtons_.clear();
    lastTookKeys_ = passTakesKeys_;
    lastSideways_ = passSideways_;
    // A press or back that no button took is dropped here and does not leak into the next pass.
    pressIndex_.reset();
    backPending_ = false;
    painter_ = nullptr;
}

// Both the start and the present position must lie inside: dragging off the button releases its
// look, dragging back restores it, and a press begun elsewhere does not count.
bool Gui::held(Rect rect) const {
    for (const auto& [id, h] : held_)
        if (rect.contains(h.down) && rect.contains(h.now))
            return true;
    return false;
}

void Gui::drawTexture(Rect rect, const std::shared_ptr<const Sprite>& sprite, ScaleMode mode) {
    if (!painter_ || !sprite)
        return;
    const ImagePlacement p =
        placeImage(rect, {static_cast<float>(sprite->width), static_cast<float>(sprite->height)}, mode);
    painter_->image(sprite, p.screen, p.uv, {1, 1, 1, 1});
}

void Gui::drawContent(Rect rect, const GuiContent& content, const GuiStyle& style,
                      const GuiStyleState& state) {
    if (!painter_)
        return;
    // Painted from back to front: background colour, background picture, content picture, text.
    painter_->fill(rect, state.backgroundColor);
    if (state.background)
        painter_->image(state.background, rect, {0, 0, 1, 1}, {1, 1, 1, 1});
    Rect inner = inset(rect, style.padding);
    if (content.image) {
        // A picture with text takes a square at the left; alone it fits the whole content area.
        Rect box = content.text.empty()
                       ? inner
                       : Rect{inner.x, inner.y, std::min(inner.height, inner.width), inner.height};
        const Vec2 size{static_cast<float>(content.image->width), static_cast<float>(content.image->height)};
        const ImagePlacement p = placeImage(box, size, ScaleMode::scaleToFit);
        painter_->image(content.image, p.screen, p.uv, {1, 1, 1, 1});
        // The text gets what the picture leaves: in a content area of 200 by 40 the picture takes
        // a 40 square and the text the remaining 160.
        inner.x += box.width;
        inner.width -= box.width;
    }
    if (!content.text.empty())
        painter_->text(inner, content.text, lookOf(style, state));
}

bool Gui::button(Rect rect, const GuiContent& content, const GuiStyle& style) {
    // Before the push below, the size of passButtons_ is this button's own index. Drawing a
    // different number of buttons ahead of it than in the last pass shifts which button a key
    // press reaches.
    bool pressed = pressIndex_ == passButtons_.size();
    if (pressed)
        pressIndex_.reset();
    const bool focused = focusShown_ && lastTookKeys_ && focusIndex_ == passButtons_.size();
    passButtons_.push_back(rect);
    for (Release& r : releases_)
        if (!r.used && rect.contains(r.down) && rect.contains(r.up)) {
            // Marking the release as used keeps a button drawn later over the same spot from
            // answering it too.
            r.used = true;
            pressed = true;
            break;
        }
    drawContent(rect, content, style, style.state(hovered(rect) || focused, held(rect)));
    return pressed;
}

bool Gui::backButton(Rect rect, const GuiContent& content, const GuiStyle& style) {
    const bool back = backPending_ && passTakesKeys_;
    // The first back button to see the command uses it up, so one back press answers one button.
    if (back)
        backPending_ = false;
    // button() stands left of the || so that it still runs, and is drawn and counted, when back is
    // already true.
    return button(rect, content, style) || back;
}

bool Gui::button(Rect rect, const GuiContent& content) {
    return button(rect, content, style("button"));
}

void Gui::label(Rect rect, const GuiContent& content, const GuiStyle& style) {
    drawContent(rect, content, style, style.normal);
}

void Gui::label(Rect rect, const GuiContent& content) {
    label(rect, content, style("label"));
}

} // namespace engine
