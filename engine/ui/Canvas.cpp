/*
 * Fits a root canvas to the screen or the camera's view and converts points between world and
 * screen pixels. refresh turns the scaling settings into pixels per unit, derives the canvas size
 * from that, then writes the transform. The point conversions use the root's render mode and ask
 * the renderer afresh, so they don't read the stored size or scale.
 */
#include "engine/ui/Canvas.hpp"

#include "engine/core/World.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/Registry.hpp"

#include <cmath>

namespace engine {

namespace {

Vec2 screenSize(World& world) {
    const Screen& s = world.screen();
    return {static_cast<float>(std::max(s.width, 1)), static_cast<float>(std::max(s.height, 1))};
}

// A divisor near zero returns a undivided, so a parent flattened to zero scale can't produce an
// infinite local scale.
float safeDivide(float a, float b) {
    return std::fabs(b) < 1e-12f ? a : a / b;
}

} // namespace

bool Canvas::isRoot() const {
    for (const Object* o = transform().parent(); o; o = o->transform().parent())
        if (o->get<Canvas>())
            return false;
    return true;
}

const Canvas& Canvas::root() const {
    // Keeps overwriting top while climbing, so the outermost canvas wins, not the nearest.
    const Canvas* top = this;
    for (const Object* o = transform().parent(); o; o = o->transform().parent())
        if (const Canvas* c = o->get<Canvas>())
            top = c;
    return *top;
}

// On a nested canvas this returns at once, leaving its stored size, pixels per unit and transform
// untouched.
void Canvas::refresh() {
    if (!isRoot())
        return;
    const Vec2 screen = screenSize(world());
    float ppu = scaleFactor;
    if (scaling == CanvasScaling::scaleWithScreenSize && referenceResolution.x > 0 &&
        referenceResolution.y > 0) {
        float match = clamp(matchWidthOrHeight, 0, 1);
        // Blending logarithms gives a geometric mean: a 1600x600 screen with an 800x600 reference
        // has ratios 2 and 1, so match 0.5 gives about 1.41, not 1.5.
        ppu = std::exp2(lerp(std::log2(screen.x / referenceResolution.x),
                             std::log2(screen.y / referenceResolution.y), match));
    }
    // The negated comparison also catches NaN, along with zero and negative factors.
    if (!(ppu > 1e-6f) || !std::isfinite(ppu))
        ppu = 1;
    pixelsPerUnit_ = ppu;
    size_ = screen / ppu;

    // The canvas's centre goes to the screen's centre: on the screen itself, or in the camera's view.
    Vec3 centre{screen.x / 2, screen.y / 2, 0};
    float worldPerUnit = ppu;
    // Without a renderer, a camera canvas is placed like an overlay.
    Renderer* renderer = renderMode == RenderMode::camera ? world().service<Renderer>() : nullptr;
    if (renderer) {
        Vec2 c = renderer->screenToWorld(screen / 2);
        Vec2 left = renderer->screenToWorld({0, screen.y / 2});
        Vec2 right = renderer->screenToWorld({screen.x, screen.y / 2});
        centre = {c.x, c.y, transform().position().z};
        // A view 16 world units wide on 1600 pixels at 2 pixels per unit gives 0.02.
        worldPerUnit = (right.x - left.x) / screen.x * ppu;
    }
    Transform& t = transform();
    if (t.rotation() != 0)
        t.setRotation(0);
    Vec3 parentScale = t.parent() ? t.parent()->transform().lossyScale() : Vec3{1, 1, 1};
    // Dividing by the parent's scale cancels it: a wanted 3 under a parent of 2 becomes 1.5.
    Vec3 scale{safeDivide(worldPerUnit, parentScale.x), safeDivide(worldPerUnit, parentScale.y),
               t.localScale().z};
    if (t.localScale() != scale)
        t.setLocalScale(scale);
    if (t.position() != centre)
        t.setPosition(centre);
}

Vec2 Canvas::worldToScreen(Vec2 p) const {
    const Canvas& top = root();
    if (top.renderMode == RenderMode::camera)
        if (Renderer* renderer = world().service<Renderer>())
            return renderer->worldToScreen(p);
    // Flips y: on a 720-pixel-high screen, 700 becomes 20.
    return {p.x, screenSize(world()).y - p.y};
}

Vec3 Canvas::screenToWorld(Vec2 screen) const {
    const Canvas& top = root();
    if (top.renderMode == RenderMode::camera)
        if (Renderer* renderer = world().service<Renderer>()) {
            Vec2 p = renderer->screenToWorld(screen);
            return {p.x, p.y, top.transform().position().z};
        }
    return {screen.x, screenSize(world()).y - screen.y, 0};
}

ENGINE_REGISTER(Canvas) {
    t.reading<bool>("enabled", &Canvas::enabled);
    t.field("renderMode", &Canvas::renderMode);
    t.field("sortingOrder", &Canvas::sortingOrder);
    t.field("scaling", &Canvas::scaling);
    t.field("scaleFactor", &Canvas::scaleFactor);
    t.field("referenceResolution", &Canvas::referenceResolution);
    t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    t.field("keyNavigation", &Canvas::keyNavigation);
}

} // namespace engine
