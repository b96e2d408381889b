#include "engine/ui/Gui.hpp"

#include "engine/core/Files.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/Assets.hpp"
#include "engine/ui/Painter.hpp"

#include <filesystem>

namespace engine {

namespace {

constexpr const char* defaultSkinPath = "Skins/Default";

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
    if (mode == ScaleMode::stretchToFill || imageSize.x <= 0 || imageSize.y <= 0 || area.width <= 0 ||
        area.height <= 0)
        return {area};
    const float areaAspect = area.width / area.height, imageAspect = imageSize.x / imageSize.y;
    if (mode == ScaleMode::scaleToFit) {
        if (imageAspect > areaAspect) {
            const float h = area.width / imageAspect;
            return {{area.x, area.y + (area.height - h) / 2, area.width, h}};
        }
        const float w = area.height * imageAspect;
        return {{area.x + (area.width - w) / 2, area.y, w, area.height}};
    }
    // scaleAndCrop: the whole area is drawn; the picture's middle part that has the area's proportions.
    if (imageAspect > areaAspect) {
        const float part = areaAspect / imageAspect;
        return {area, {(1 - part) / 2, 0, part, 1}};
    }
    const float part = imageAspect / areaAspect;
    return {area, {0, (1 - part) / 2, 1, part}};
}

Gui::Gui(World& world) {
    std::string error;
    std::filesystem::path skinFile = world.assetsDir() / defaultSkinPath;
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
    if (warned_.insert(std::string(name)).second)
        log::warning("no GUI style \"", name, "\" in skin \"", skin_->path, "\": a plain style stands in");
    return plain_;
}

void Gui::trackPointers(const std::vector<PointerEvent>& events, Vec2 mouse, bool hoverMouse) {
    releases_.clear();
    mouse_ = mouse;
    hoverMouse_ = hoverMouse;
    for (const PointerEvent& e : events) {
        switch (e.type) {
        case PointerEvent::down:
            held_[e.pointerId] = {e.position, e.position};
            break;
        case PointerEvent::drag:
            if (auto it = held_.find(e.pointerId); it != held_.end())
                it->second.now = e.position;
            break;
        case PointerEvent::up:
            if (auto it = held_.find(e.pointerId); it != held_.end()) {
                releases_.push_back({it->second.down, e.position});
                held_.erase(it);
            }
            break;
        }
    }
}

void Gui::beginPass(Painter* painter) {
    painter_ = painter;
    skin_ = defaultSkin_;
}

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
        inner.x += box.width;
        inner.width -= box.width;
    }
    if (!content.text.empty())
        painter_->text(inner, content.text, lookOf(style, state));
}

bool Gui::button(Rect rect, const GuiContent& content, const GuiStyle& style) {
    bool pressed = false;
    for (Release& r : releases_)
        if (!r.used && rect.contains(r.down) && rect.contains(r.up)) {
            r.used = true;
            pressed = true;
            break;
        }
    drawContent(rect, content, style, style.state(hovered(rect), held(rect)));
    return pressed;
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
