/*
 * Turns anchors into sizes and local positions, and those into boxes on screen. layout() reads the
 * parent's size as last computed, so parents must be laid out before their children. screenRect()
 * sees to that order for its own chain, while lastScreenRect() takes the sizes as they stand. The
 * position written by one layout is kept for the next, which tells a move made through the
 * transform from the layout's own.
 */
#include "engine/ui/UiRect.hpp"

#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Canvas.hpp"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

// The rectangle an element is placed in: its size and where the parent's origin sits in it.
struct Frame {
    Vec2 size;
    Vec2 pivot{0.5f, 0.5f};
};

Canvas* rootCanvasOn(const Object& o) {
    Canvas* c = o.get<Canvas>();
    return c && c->isRoot() ? c : nullptr;
}

// Without a parent, or under a plain one, the size is zero: anchors then add nothing and sizeDelta
// alone gives the element's size.
Frame parentFrame(const Object& o) {
    const Object* parent = o.transform().parent();
    if (!parent)
        return {};
    if (Canvas* c = rootCanvasOn(*parent))
        return {c->size()};
    if (auto* r = parent->get<UiRect>())
        return {r->size(), r->pivot};
    // A plain object between elements: its children place themselves around its origin.
    return {};
}

} // namespace

Canvas* UiRect::canvas() const {
    return object().getInParent<Canvas>();
}

void UiRect::layout() {
    if (Canvas* c = rootCanvasOn(object())) {
        // A canvas's own rectangle is the canvas.
        size_ = c->size();
        pivot = {0.5f, 0.5f};
        return;
    }
    const Frame f = parentFrame(object());
    const Vec2 span{anchorMax.x - anchorMin.x, anchorMax.y - anchorMin.y};
    size_ = {f.size.x * span.x + sizeDelta.x, f.size.y * span.y + sizeDelta.y};
    // Measured from the parent's pivot, where local positions start. In a parent 200 wide with
    // pivot 0.5, anchors and pivot at 1 give (1 - 0.5) * 200 = 100; anchoredPosition.x -10 then
    // puts the right edge at 90.
    const Vec2 anchor{(anchorMin.x + span.x * pivot.x - f.pivot.x) * f.size.x,
                      (anchorMin.y + span.y * pivot.y - f.pivot.y) * f.size.y};
    const Vec3 local = transform().localPosition();
    // The first layout has nothing to compare with, so it overwrites the object's position instead
    // of taking it for a move.
    if (written_ && local.xy() != *written_)
        anchoredPosition += local.xy() - *written_;
    const Vec2 want = anchor + anchoredPosition;
    if (local.xy() != want)
        transform().setLocalPosition({want.x, want.y, local.z});
    written_ = want;
}

Rect UiRect::screenRect() {
    std::vector<UiRect*> chain;
    for (Object* o = &object(); o; o = o->transform().parent()) {
        if (auto* r = o->get<UiRect>())
            chain.push_back(r);
        if (Canvas* c = rootCanvasOn(*o)) {
            c->refresh();
            break;
        }
    }
    // The chain was gathered child first; walking it backwards gives each layout its parent's new
    // size.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->layout();
    return lastScreenRect();
}

Rect UiRect::lastScreenRect() const {
    const Rect r = localRect();
    const Vec2 corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}};
    const Canvas* c = canvas();
    const float screenHeight = static_cast<float>(world().screen().height);
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (Vec2 corner : corners) {
        Vec2 p = transform().toWorld(corner);
        p = c ? c->worldToScreen(p) : Vec2{p.x, screenHeight - p.y};
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

ENGINE_REGISTER(UiRect) {
    t.field("anchorMin", &UiRect::anchorMin);
    t.field("anchorMax", &UiRect::anchorMax);
    t.field("pivot", &UiRect::pivot);
    t.field("anchoredPosition", &UiRect::anchoredPosition);
    t.field("sizeDelta", &UiRect::sizeDelta);
}

} // namespace engine
