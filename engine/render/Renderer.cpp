/*
 * Opens an SDL window or a hidden surface, turns the world's sprites into a list of textured
 * pieces and shows them at a steady rate. In a frame, input() passes on events, lateFrame() moves
 * the cameras, draw() records pieces and lines, drawLater() adds painters, and present() shows the
 * result and sleeps. Recording and painting are separate: makeFrame() paints the lists, and
 * present() skips it when their fingerprint equals that of the frame on screen. drawLater()
 * belongs between draw() and present(), because draw() empties its list.
 */
#include "engine/render/Renderer.hpp"

#include "engine/core/Fingerprint.hpp"
#include "engine/core/Log.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/PoseInterpolator.hpp"
#include "engine/render/SpriteGeometry.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <thread>

namespace engine {

namespace {

// The view when no camera is active: centred on the origin, 10 units tall.
constexpr float defaultLensSize = 5;
// A lens smaller than this would make the world infinitely large on screen.
constexpr float smallestLensSize = 1e-3f;
// A tiled sprite makes at most this many copies along each axis.
constexpr int maxTilesPerAxis = 1024;
// Headroom over the display rate before present() sleeps although vsync is on.
constexpr double vsyncGuardFactor = 1.25;

// Clamping first keeps a component above 1 from wrapping around in the byte. 0.5 gives 127.5,
// which rounds to 128.
Uint8 toByte(float component) {
    return static_cast<Uint8>(std::lround(clamp(component, 0, 1) * 255));
}

// Red sits in the top byte and alpha in the lowest, the order makeFrame() unpacks. Opaque black is
// 0x000000FF. The widening casts come before the shifts so that the top byte does not land in a
// signed int's sign bit.
std::uint32_t rgba(const Color& c) {
    return std::uint32_t(toByte(c.r)) << 24 | std::uint32_t(toByte(c.g)) << 16 |
           std::uint32_t(toByte(c.b)) << 8 | toByte(c.a);
}

// True when the world rectangles a and b share no point.
bool apart(const Rect& a, const Rect& b) {
    // The comparisons are strict, so rectangles that merely touch are not apart and a sprite on
    // the very edge of the view is kept.
    return a.x > b.x + b.width || b.x > a.x + a.width || a.y > b.y + b.height || b.y > a.y + a.height;
}

// A device a GPU driver draws through: a DRM node (Mesa, open drivers) or NVIDIA's own. Without one,
// Mesa's OpenGL can only rasterise in software; the check costs nothing, loading OpenGL costs a lot.
bool gpuDevicePresent() {
    std::error_code ec;
    for (const char* device : {"/dev/dri", "/dev/nvidia0"})
        if (std::filesystem::exists(device, ec))
            return true;
    return false;
}

// The OpenGL driver's name (GL_RENDERER) behind an SDL renderer; empty for a renderer not on OpenGL.
std::string openGlRendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !std::string_view(info.name).starts_with("opengl"))
        return {};
    using GetString = const unsigned char* (*)(unsigned);
    // The value of GL_RENDERER, written out because no OpenGL header is included here.
    constexpr unsigned glRenderer = 0x1F01;
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(glRenderer) : nullptr;
    // glGetString may return null, for instance without a current context, and a std::string must
    // not be built from a null pointer.
    return name ? reinterpret_cast<const char*>(name) : "";
}

// Gives each screenshot of one pattern its own name: for frame 120, "shot_{frame}.png" becomes
// "shot_120.png", and "out/shot.png", which has no placeholder, becomes "out/shot-120.png".
std::filesystem::path framePath(const std::filesystem::path& pattern, std::uint64_t frame) {
    std::string text = pattern.string();
    const std::string number = std::to_string(frame);
    if (auto at = text.find("{frame}"); at != std::string::npos)
        return text.replace(at, 7, number);
    std::filesystem::path out = pattern;
    out.replace_filename(pattern.stem().string() + "-" + number + pattern.extension().string());
    return out;
}

} // namespace

// Looks for a part of the name because drivers add details around it, as in "llvmpipe (LLVM ...)".
// An empty name, from a renderer not on OpenGL, gives false.
bool isSoftwareRasteriser(std::string_view glRenderer) {
    for (std::string_view name : {"llvmpipe", "softpipe", "swrast"})
        if (glRenderer.find(name) != std::string_view::npos)
            return true;
    return false;
}

// A constructor has no result to return, so a failed open() shows only in the object's state, with
// the reason in error_.
Renderer::Renderer(World& world, RendererOptions options) : world_(world) {
    open(options);
}

Renderer::~Renderer() {
    close();
}

// May be called again on an open renderer, since it closes first. On failure the second close()
// releases whatever openSurface() had already made; it leaves error_ alone, so the reason survives
// for the caller.
bool Renderer::open(const RendererOptions& options) {
    close();
    options_ = options;
    error_.clear();
    if (!openSurface()) {
        close();
        return false;
    }
    // Needs the renderer, so it comes after openSurface(). The service is registered only now,
    // which keeps the rest of the world from finding a renderer that failed to open.
    textures_ = std::make_unique<SpriteTextures>(renderer_);
    world_.setService<Renderer>(this);
    updateScreen();
    // Storing the opposite of the wanted state makes applyKeepAwake() see a difference and send
    // the first setting to SDL.
    keepAwakeApplied_ = !world_.screen().keepAwake;
    applyKeepAwake();
    return true;
}

// Releases in the reverse order of creation: textures belong to the renderer, the renderer to the
// window, the window to the video subsystem. Each step is skipped when there is nothing to
// release, so closing twice, or after a partial open, works.
void Renderer::close() {
    textures_.reset();
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
    if (videoStarted_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    renderer_ = nullptr;
    window_ = nullptr;
    videoStarted_ = vsyncActive_ = fullscreen_ = drawnSincePresent_ = frameMade_ = false;
    // The first frame after a reopening must be shown even if its fingerprint equals the last one
    // from before.
    showAgain_ = true;
    glFlush_ = nullptr;
    rendererName_.clear();
    pieces_.clear();
    later_.clear();
    lastFrame_ = {};
    nextPresent_ = {};
    // Another Renderer may have registered itself since; its entry must stay.
    if (world_.service<Renderer>() == this)
        world_.setService<Renderer>(nullptr);
}

// Settles software or accelerated drawing first, because that decides the video driver, then makes
// the window and the renderer. On failure it sets error_ and returns false, leaving what it has
// made so far for open() to close.
bool Renderer::openSurface() {
    const bool headless = options_.headless;
    bool software = options_.software;
    rendererReason_ = "asked for";
    // An explicit wish goes before the device check: software skips it, and accelerated tries the
    // GPU path even when no device is found.
    if (!software && !options_.accelerated && !gpuDevicePresent()) {
        software = true;
        rendererReason_ = "no GPU device: OpenGL would rasterise in software";
    }
    // SDL_VIDEODRIVER in the environment still wins over this choice (SDL's own rule for hints).
    auto startVideo = [this](const char* driver) {
        if (driver)
            SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        // Recorded in the member so that close() shuts the subsystem down only if it was started.
        videoStarted_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (driver)
            SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        return videoStarted_;
    };
    // Headless runs use "dummy" for software drawing and "offscreen" for accelerated drawing; with
    // a window, nullptr leaves the driver to SDL.
    if (!startVideo(headless ? (software ? "dummy" : "offscreen") : nullptr)) {
        if (!headless) {
            error_ = std::string("cannot open a window: ") + SDL_GetError() +
                     " (no display? a headless run draws offscreen)";
            return false;
        }
        // A second attempt makes sense only after "offscreen" failed; a software run has already
        // tried "dummy".
        if (software || !startVideo("dummy")) {
            error_ = std::string("cannot start offscreen drawing: ") + SDL_GetError();
            return false;
        }
        software = true;
        rendererReason_ = "the offscreen driver cannot start";
    }
    // With no display SDL quietly falls back to a driver that shows nothing: a window was asked for,
    // so say it cannot be had (unless SDL_VIDEODRIVER names such a driver on purpose).
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // Tells a silent fallback from a driver the user named: with SDL_VIDEODRIVER=dummy the test
    // below lets the run go on without a visible window.
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (!headless && (driver == "offscreen" || driver == "dummy") && !(wanted && driver == wanted)) {
        error_ = "cannot open a window: no display found (SDL could start only its \"" + std::string(driver) +
                 "\" driver, which shows nothing; a headless run draws offscreen)";
        return false;
    }
    // The software renderer presents through the window's own framebuffer; SDL would otherwise show
    // that framebuffer through an OpenGL texture, loading a GL stack (tens of MiB) for nothing.
    const char* renderDriver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    // Also covers a software renderer chosen through SDL's own hint. The default priority leaves a
    // value set in the environment in force, and the other branch undoes what an earlier open()
    // may have set.
    if (software || (renderDriver && std::string_view(renderDriver) == "software"))
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    else
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    const Uint32 windowFlags =
        SDL_WINDOW_ALLOW_HIGHDPI | (headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(1, options_.width), std::max(1, options_.height), windowFlags);
    if (!window_) {
        error_ = std::string(headless ? "cannot make the offscreen surface: " : "cannot open a window: ") +
                 SDL_GetError();
        return false;
    }
    chooseRenderer(software, headless);
    if (!renderer_) {
        error_ = std::string("cannot make a renderer: ") + SDL_GetError();
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    // Read back from SDL rather than assumed, because SDL picks the render driver itself and the
    // next tests depend on which one it took.
    rendererName_ = info.name;
    // SDL's software renderer takes the vsync flag but never waits for the display.
    vsyncActive_ = !headless && rendererName_ != "software" && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // Stays null on other renderers, since close() cleared it; present() tests it before calling.
    if (rendererName_.starts_with("opengl"))
        glFlush_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
    // Applies to the debug lines, so translucent ones mix with the picture beneath. Textures carry
    // a blend mode of their own.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    log::info("drawing with SDL's ", rendererName_, " renderer (", rendererReason_, ") on its ",
              SDL_GetCurrentVideoDriver(), " video driver");
    return true;
}

// Sets renderer_ and rendererReason_, and leaves renderer_ null if even software drawing fails,
// which openSurface() turns into an error.
void Renderer::chooseRenderer(bool software, bool headless) {
    auto makeSoftware = [this](std::string reason) {
        // openSurface() set this hint only if software had been settled by then; a fallback
        // decided here needs it too, before the renderer is created.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        rendererReason_ = std::move(reason);
    };
    if (software) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        return;
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED;
    // A hidden window has no display to wait for, so headless runs leave vsync out whatever the
    // options say.
    if (!headless && options_.vsync)
        flags |= SDL_RENDERER_PRESENTVSYNC;
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
    if (!renderer_) {
        log::info("no accelerated renderer (", SDL_GetError(), "); drawing in software");
        makeSoftware("no accelerated renderer");
        return;
    }
    const std::string gl = openGlRendererName(renderer_);
    // Without an explicit wish for acceleration, an OpenGL driver that rasterises on the CPU is
    // given up for SDL's own software renderer. The old renderer goes first, as SDL allows one per
    // window.
    if (!options_.accelerated && isSoftwareRasteriser(gl)) {
        SDL_DestroyRenderer(renderer_);
        makeSoftware("the OpenGL driver " + gl + " rasterises in software");
        return;
    }
    rendererReason_ = options_.accelerated ? "asked for" : "accelerated";
    if (!gl.empty())
        rendererReason_ += ", OpenGL driver " + gl;
}

// Keeps two sizes apart: the output in pixels and the window in points. A window 800 points wide
// with a 1600-pixel output gives pixelRatio_ 2, which input() uses to convert mouse positions.
// World and Input receive the pixel size.
void Renderer::updateScreen() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(window_, &windowW, &windowH);
    // If SDL cannot tell the output size, the window size stands in, at least 1 by 1, so later
    // divisions by width or height hold.
    if (w <= 0 || h <= 0) {
        w = std::max(1, windowW);
        h = std::max(1, windowH);
    }
    outputWidth_ = w;
    outputHeight_ = h;
    pixelRatio_ = windowW > 0 ? static_cast<float>(w) / static_cast<float>(windowW) : 1.0f;
    Screen& screen = world_.screen();
    screen.width = w;
    screen.height = h;
    float dpi = 0;
    const bool dpiKnown =
        !options_.headless &&
        SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &dpi, nullptr, nullptr) == 0 && dpi > 0;
    screen.dpi = dpiKnown ? dpi : 96.0f;
    if (auto* input = world_.service<Input>())
        input->setScreenSize(w, h);
}

// Does nothing unless the wish differs from what SDL was last told, so it is cheap to call in
// every input(). While the renderer is closed the recorded state is not changed.
void Renderer::applyKeepAwake() {
    const bool want = world_.screen().keepAwake;
    if (want == keepAwakeApplied_ || !ok())
        return;
    if (want)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
    keepAwakeApplied_ = want;
}

// ---- Events ------------------------------------------------------------------------------------

void Renderer::addEventListener(std::function<void(const SDL_Event&)> listener) {
    // Listeners run in the order they were added, after the engine and Input have handled the
    // event. What a listener captures must stay valid as long as it can be called.
    listeners_.push_back(std::move(listener));
}

// Input starts its frame before the ok() test, so it moves on even when there is no window to take
// events from.
void Renderer::input() {
    Input* in = world_.service<Input>();
    if (in)
        in->beginFrame();
    if (!ok())
        return;
    // Repeated here because an Input service registered after open() has missed the size sent by
    // updateScreen().
    if (in)
        in->setScreenSize(outputWidth_, outputHeight_);
    applyKeepAwake();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            quit_ = true;
        else if (event.type == SDL_APP_WILLENTERBACKGROUND)
            world_.applicationPaused(true);
        else if (event.type == SDL_APP_DIDENTERFOREGROUND)
            world_.applicationPaused(false);
        if (event.type == SDL_WINDOWEVENT) {
            // The window's contents may be lost without any change in the world, so the next frame
            // has to be shown although its fingerprint is unchanged.
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN)
                showAgain_ = true;
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                updateScreen();
                showAgain_ = true;
            } else if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                quit_ = true;
            else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED)
                world_.applicationPaused(true);
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                world_.applicationFocus(false);
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                world_.applicationFocus(true);
            else if (event.window.event == SDL_WINDOWEVENT_RESTORED) {
                world_.applicationPaused(false);
                showAgain_ = true;
            }
        }
        handleEngineKeys(event);
        // The scaled copy goes to Input alone; listeners get the original event, with the mouse
        // still in window points.
        if (in) {
            // Input works in window pixels; on a high-density screen SDL gives the mouse in points.
            SDL_Event scaled = event;
            auto toPixels = [this](Sint32& v) {
                v = static_cast<Sint32>(std::lround(static_cast<float>(v) * pixelRatio_));
            };
            if (event.type == SDL_MOUSEMOTION) {
                toPixels(scaled.motion.x);
                toPixels(scaled.motion.y);
            } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
                toPixels(scaled.button.x);
                toPixels(scaled.button.y);
            }
            in->handle(scaled);
        }
        // A listener may add listeners; the deque keeps the running one in place.
        for (std::size_t i = 0; i < listeners_.size(); ++i)
            listeners_[i](event);
    }
}

// Key repeats are ignored, since holding F11 or F2 would otherwise flip the state back and forth.
// The event still goes on to Input and the listeners.
void Renderer::handleEngineKeys(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN || event.key.repeat)
        return;
    if (event.key.keysym.sym == SDLK_F11)
        toggleFullscreen();
    else if (event.key.keysym.sym == SDLK_F2)
        debugLines_ = !debugLines_;
}

void Renderer::toggleFullscreen() {
    if (options_.headless)
        return;
    // Remembered only on the way into fullscreen; read while fullscreen, it would be the desktop's
    // size and the way back would have nothing to restore.
    if (!fullscreen_)
        SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    if (SDL_SetWindowFullscreen(window_, fullscreen_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        log::warning("cannot switch fullscreen: ", SDL_GetError());
        return;
    }
    fullscreen_ = !fullscreen_;
    // Some window managers (or none) leave the window at the desktop's size: restore it.
    if (!fullscreen_)
        SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    updateScreen();
}

// ---- The view ------------------------------------------------------------------------------------

Camera* Renderer::activeCamera() const {
    // The common case, a first camera that is enabled, avoids building the whole list. The list is
    // searched only when that camera is disabled.
    Camera* first = world_.find<Camera>();
    if (!first || first->enabled())
        return first;
    for (Camera* camera : world_.findAll<Camera>())
        if (camera->enabled())
            return camera;
    return nullptr;
}

Vec2 Renderer::drawOffset(const Object& object) const {
    auto* interpolator = world_.service<PoseInterpolator>();
    return interpolator ? interpolator->drawOffset(object, world_.time().stepBlend) : Vec2{};
}

// Worked out anew at each call, so a change of lens, camera or screen size takes effect at once. A
// 720-pixel-high screen with lensSize 5 shows 10 units, so pixelsPerUnit is 72.
Renderer::View Renderer::currentView() const {
    View view;
    view.width = static_cast<float>(std::max(1, world_.screen().width));
    view.height = static_cast<float>(std::max(1, world_.screen().height));
    Camera* camera = activeCamera();
    // The lower limit keeps the division below from meeting zero or a negative lens.
    const float lens = camera ? std::max(camera->lensSize, smallestLensSize) : defaultLensSize;
    view.pixelsPerUnit = view.height / (2 * lens);
    if (camera)
        view.center = camera->viewCenter(view.width / view.height, drawOffset(camera->object()));
    return view;
}

// World y points up and screen y down, hence the minus. On 1280 by 720 pixels at 72 per unit,
// centred on the origin, (1, 2) goes to (640 + 72, 360 - 144) = (712, 216); toWorld() takes it
// back.
Vec2 Renderer::View::toScreen(Vec2 world) const {
    return {width / 2 + (world.x - center.x) * pixelsPerUnit,
            height / 2 - (world.y - center.y) * pixelsPerUnit};
}

Vec2 Renderer::View::toWorld(Vec2 screen) const {
    return {center.x + (screen.x - width / 2) / pixelsPerUnit,
            center.y - (screen.y - height / 2) / pixelsPerUnit};
}

Rect Renderer::View::worldRect() const {
    const float halfW = width / 2 / pixelsPerUnit, halfH = height / 2 / pixelsPerUnit;
    return {center.x - halfW, center.y - halfH, 2 * halfW, 2 * halfH};
}

Vec2 Renderer::worldToScreen(Vec2 world) const {
    return currentView().toScreen(world);
}

Vec2 Renderer::screenToWorld(Vec2 screen) const {
    return currentView().toWorld(screen);
}

float Renderer::pixelsPerUnit() const {
    return currentView().pixelsPerUnit;
}

Rect Renderer::viewRect() const {
    return currentView().worldRect();
}

// Every enabled camera follows its target, not only the one drawn through. Passing the target's
// draw offset makes the camera track the position that is drawn, so the target does not jitter
// against the view between physics steps. Runs before draw(), which reads the new positions.
void Renderer::lateFrame() {
    const float dt = world_.time().deltaTime;
    for (Camera* camera : world_.findAll<Camera>())
        if (camera->enabled())
            if (Object* target = camera->target.get())
                camera->follow(dt, drawOffset(*target));
}

// ---- Textures ------------------------------------------------------------------------------------

SDL_Texture* Renderer::texture(const Sprite& sprite) {
    return textures_ ? textures_->own(sprite, nullptr) : nullptr;
}

SDL_Texture* Renderer::texture(const std::shared_ptr<const Sprite>& sprite) {
    return textures_ && sprite ? textures_->own(*sprite, &sprite) : nullptr;
}

// An empty region stands for no sprite or a closed renderer, so callers must be ready for a null
// texture.
TextureAtlas::Region Renderer::region(const std::shared_ptr<const Sprite>& sprite) {
    return textures_ && sprite ? textures_->forDrawing(sprite, SDL_FLIP_NONE).region : TextureAtlas::Region{};
}

void Renderer::sceneLoaded() {
    if (textures_)
        textures_->drop(true);
}

// ---- Drawing -------------------------------------------------------------------------------------

void Renderer::draw() {
    if (!drawing())
        return;
    const View view = currentView();
    const Camera* camera = activeCamera();
    const Color background = camera ? camera->backgroundColor : Color{0, 0, 0, 1};
    clearColor_ = rgba(background);
    pieces_.clear();
    later_.clear();
    lines_.clear();
    // From here on there is a frame for present() to judge. Anything painted earlier belongs to an
    // older draw(), so frameMade_ is cleared with it.
    drawnSincePresent_ = true;
    frameMade_ = false;

    stats_ = {};
    const Rect visible = view.worldRect();
    auto* interpolator = world_.service<PoseInterpolator>();
    const float blend = world_.time().stepBlend;
    items_.clear();
    for (const SpriteRenderer* sprite : world_.findAll<SpriteRenderer>()) {
        if (!sprite->enabled() || !sprite->sprite || sprite->sprite->width <= 0 ||
            sprite->sprite->height <= 0)
            continue;
        // Parallax moves a sprite by a share of its distance from the view's centre. With the
        // sprite at x = 0, the centre at 10 and parallax 0.5, the drift is 5; 0 leaves it in the
        // world and 1 pins it to the centre.
        const Vec2 at = sprite->transform().position().xy();
        const Vec2 drift{(view.center.x - at.x) * sprite->parallax.x,
                         (view.center.y - at.y) * sprite->parallax.y};
        const SpritePose pose = spritePose(
            *sprite, drift + (interpolator ? interpolator->drawOffset(sprite->object(), blend) : Vec2{}));
        // Tested with the drifted and interpolated pose, because that is where the sprite appears;
        // its plain position could be off screen while the drawing is not.
        if (apart(spriteBounds(*sprite, pose), visible)) {
            ++stats_.culled;
            continue;
        }
        items_.push_back({sprite, pose, sprite->sortingOrder});
    }
    // findAll gives creation order; a stable sort keeps it among equals.
    std::stable_sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
        // Earlier items are painted first and end up behind: a lower sortingOrder, then, among
        // equals, a larger z.
        if (a.sortingOrder != b.sortingOrder)
            return a.sortingOrder < b.sortingOrder;
        return a.pose.z > b.pose.z;
    });
    for (const DrawItem& item : items_)
        drawSprite(view, item);
    stats_.sprites = static_cast<int>(items_.size());

    if (debugLines_)
        drawDebugLines();
}

// Cuts one sprite into its tiles and appends a Piece for each, with the screen rectangle already
// worked out, so makeFrame() needs no world geometry for sprites.
void Renderer::drawSprite(const View& view, const DrawItem& item) {
    const SpriteRenderer& sr = *item.renderer;
    const Sprite& sprite = *sr.sprite;
    const SpritePose& pose = item.pose;
    const int mirror =
        (pose.scale.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (pose.scale.y < 0 ? SDL_FLIP_VERTICAL : 0);
    const SpriteTextures::Source source = textures_->forDrawing(sr.sprite, mirror);
    SDL_Texture* tex = source.region.texture;
    const SDL_Rect& area = source.region.area;
    const int baked = mirror & ~source.flip; // mirroring already in the copied picture
    if (!tex || sr.tiling.x <= 0 || sr.tiling.y <= 0)
        return;
    const std::uint32_t tint = rgba(sr.color);

    const Vec2 size = sr.drawnSize();
    // The drawn size is shared among the tiles: size 5 with tiling 2.5 gives tiles of 2, placed at
    // 0, 2 and 4, the last one cut to 1.
    const Vec2 tile{size.x / sr.tiling.x, size.y / sr.tiling.y};
    // The small allowance absorbs rounding: tiling 3.00001 gives 3 tiles instead of a fourth,
    // invisible sliver, while 2.5 still gives 3.
    const int across = std::min(maxTilesPerAxis, static_cast<int>(std::ceil(sr.tiling.x - 1e-4f)));
    const int up = std::min(maxTilesPerAxis, static_cast<int>(std::ceil(sr.tiling.y - 1e-4f)));
    // SDL turns clockwise on a y-down screen: the world's counter-clockwise angle, negated.
    const double angle = -std::fmod(static_cast<double>(pose.rotation), 360.0);
    // A full turn counts as none: 360 leaves 0, so the sprite takes the whole-pixel path below.
    const bool rotated = angle != 0;
    const float c = std::cos(pose.rotation * degToRad), s = std::sin(pose.rotation * degToRad);
    const float k = view.pixelsPerUnit;

    for (int j = 0; j < up; ++j) {
        for (int i = 0; i < across; ++i) {
            // The piece's place in the unscaled picture, from its bottom-left; the last piece of a
            // row or column may be cut short, showing the matching part of the picture.
            const float x0 = static_cast<float>(i) * tile.x, y0 = static_cast<float>(j) * tile.y;
            const float w = std::min(tile.x, size.x - x0), h = std::min(tile.y, size.y - y0);
            if (w <= 0 || h <= 0)
                continue;
            // The picture is cut in proportion to the piece: half a tile of a 64-pixel sprite
            // takes 32 pixels. At least one pixel is kept so that a thin piece still has something
            // to sample.
            const int srcW = std::max(1, static_cast<int>(std::lround(sprite.width * w / tile.x)));
            const int srcH = std::max(1, static_cast<int>(std::lround(sprite.height * h / tile.y)));
            // The part shown is the picture's left and bottom: in a mirrored copy, its right or top.
            const SDL_Rect src{area.x + (baked & SDL_FLIP_HORIZONTAL ? area.w - srcW : 0),
                               area.y + (baked & SDL_FLIP_VERTICAL ? 0 : area.h - srcH), srcW, srcH};
            // The piece's centre around the pivot, scaled and flipped, rotated, then on screen.
            const Vec2 local{(x0 + w / 2 - sprite.pivot.x * size.x) * pose.scale.x,
                             (y0 + h / 2 - sprite.pivot.y * size.y) * pose.scale.y};
            // Turns the piece's centre about the pivot, which lies at pose.position. SDL then
            // turns the piece about its own centre by the same angle, and together the tiles move
            // as one picture.
            const Vec2 centre = pose.position + Vec2{local.x * c - local.y * s, local.x * s + local.y * c};
            const Vec2 onScreen = view.toScreen(centre);
            // The sizes take the absolute scale, because mirroring is handled by the flip flags or
            // the copied picture.
            const float dw = w * std::abs(pose.scale.x) * k, dh = h * std::abs(pose.scale.y) * k;
            SDL_FRect dst{onScreen.x - dw / 2, onScreen.y - dh / 2, dw, dh};
            if (!rotated) {
                // Whole-pixel edges: neighbouring tiles meet exactly, with no seams or overlaps.
                const float left = std::round(dst.x), top = std::round(dst.y);
                // Width comes from rounding both edges, not from rounding the width: left 10.4 and
                // width 10.4 give edges 10 and 21, and the next tile, starting at 20.8, begins at
                // 21 as well.
                dst = {left, top, std::round(dst.x + dw) - left, std::round(dst.y + dh) - top};
                if (dst.w <= 0 || dst.h <= 0)
                    continue;
            }
            pieces_.push_back({tex, src, dst, rotated ? angle : 0.0, source.flip, tint});
            ++stats_.pieces;
        }
    }
}

void Renderer::drawDebugLines() {
    if (auto* source = world_.service<PhysicsDebugSource>())
        source->collectDebugLines(lines_);
}

// The painter runs later, inside makeFrame(), so what it captures must live until then. Its
// fingerprint has to change whenever its picture would, or present() may take the frame for the
// one already shown. Calls are dropped while drawing is off.
void Renderer::drawLater(std::uint64_t fingerprint, std::function<void()> paint) {
    if (drawing())
        later_.push_back({fingerprint, std::move(paint)});
}

// Covers the inputs of makeFrame(). Anything new that influences the painting must be added here
// as well, or a change in it alone would not reach the screen.
std::uint64_t Renderer::frameFingerprint() const {
    Fingerprint print;
    print.add(outputWidth_).add(outputHeight_).add(textures_->changes()).add(clearColor_);
    for (const Piece& p : pieces_)
        print.add(p.texture).add(p.src).add(p.dst).add(p.angle).add(p.flip).add(p.tint);
    // Lines are kept in world units, so the view matters to them; pieces already hold screen
    // coordinates, which change with the view.
    if (!lines_.empty()) {
        const View view = currentView();
        print.add(view.center).add(view.pixelsPerUnit);
        for (const DebugLine& line : lines_)
            print.add(line.a).add(line.b).add(rgba(line.color));
    }
    for (const Later& later : later_)
        print.add(later.fingerprint);
    return print.value();
}

// Paints back to front: clear colour, sprites, debug lines, then the painters from drawLater() on
// top.
void Renderer::makeFrame() {
    auto setColor = [this](std::uint32_t c) {
        SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(c >> 24), static_cast<Uint8>(c >> 16),
                               static_cast<Uint8>(c >> 8), static_cast<Uint8>(c));
    };
    setColor(clearColor_);
    SDL_RenderClear(renderer_);
    for (const Piece& p : pieces_) {
        // Colour and alpha modulation stay on the texture, and several pieces may share one, so
        // both are set before each copy.
        SDL_SetTextureColorMod(p.texture, static_cast<Uint8>(p.tint >> 24), static_cast<Uint8>(p.tint >> 16),
                               static_cast<Uint8>(p.tint >> 8));
        SDL_SetTextureAlphaMod(p.texture, static_cast<Uint8>(p.tint));
        // Plain pieces take the simpler call. For the others, the null centre makes SDL turn the
        // piece about the middle of dst, as drawSprite() assumes.
        if (p.angle == 0 && p.flip == SDL_FLIP_NONE)
            SDL_RenderCopyF(renderer_, p.texture, &p.src, &p.dst);
        else
            SDL_RenderCopyExF(renderer_, p.texture, &p.src, &p.dst, p.angle, nullptr,
                              static_cast<SDL_RendererFlip>(p.flip));
    }
    const View view = currentView();
    for (const DebugLine& line : lines_) {
        setColor(rgba(line.color));
        const Vec2 a = view.toScreen(line.a), b = view.toScreen(line.b);
        SDL_RenderDrawLineF(renderer_, a.x, a.y, b.x, b.y);
    }
    for (const Later& later : later_)
        later.paint();
    frameMade_ = true;
}

// ---- Frames and screenshots ----------------------------------------------------------------------

void Renderer::present() {
    presentedNow_ = false;
    if (drawing() && drawnSincePresent_) {
        const std::uint64_t frame = world_.time().frameCount;
        // A frame that is due for a screenshot is painted even when it equals the one on screen,
        // since the pixels must be there to read.
        const bool screenshotDue =
            std::find(screenshotFrames_.begin(), screenshotFrames_.end(), frame) != screenshotFrames_.end();
        const std::uint64_t print = frameFingerprint();
        // frameMade_ is already true when capture() painted this frame ahead of time; it is then
        // shown without being painted twice.
        if (showAgain_ || frameMade_ || screenshotDue || print != shownFingerprint_) {
            if (!frameMade_)
                makeFrame();
            // Must come before SDL_RenderPresent(), after which the contents of the back buffer
            // are undefined.
            takeDueScreenshots();
            SDL_RenderPresent(renderer_);
            // Makes the OpenGL driver draw the frame now: a hidden window's frames would otherwise
            // queue up unseen and grow the process without end.
            if (glFlush_)
                glFlush_();
            shownFingerprint_ = print;
            showAgain_ = false;
            presentedNow_ = true;
            ++framesShown_;
        }
        drawnSincePresent_ = frameMade_ = false;
    }
    pace();
}

// Called from present() whether or not a frame was shown, so a still picture does not let the loop
// spin. A frameCap of 0 turns the waiting off.
void Renderer::pace() {
    if (options_.frameCap == 0)
        return;
    const double display = displayRefreshRate();
    double fps = options_.frameCap == RendererOptions::displayRate ? display : options_.frameCap;
    // Headroom over the display rate when vsync waited: the sleep only catches a vsync that does not
    // actually block (some drivers and compositors).
    if (vsyncActive_ && presentedNow_)
        fps = std::max(fps, display) * vsyncGuardFactor;
    // At displayRate on a 60 Hz display, a frame that vsync held back gets 60 * 1.25 = 75, a
    // period of about 13.3 ms. That is shorter than the 16.7 ms vsync takes, so the sleep adds
    // nothing.
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1 / fps));
    const auto now = std::chrono::steady_clock::now();
    if (nextPresent_ == std::chrono::steady_clock::time_point{}) {
        nextPresent_ = now;
        return;
    }
    // Counts on from the planned time, not from now. With a period of 10 ms, a frame planned for
    // 100 that comes at 103 does not wait, and the next is still planned for 110.
    nextPresent_ += period;
    // A frame a little late (a sleep that overslept) is made up by the next ones, so the rate holds; one
    // more than a frame late starts the count again rather than hurrying a burst of frames.
    if (nextPresent_ + period < now)
        nextPresent_ = now;
    else if (now < nextPresent_)
        std::this_thread::sleep_until(nextPresent_);
}

// SDL reports 0 for an unknown rate, and a headless run has no display; both give 60, so pace()
// has no zero to divide by.
double Renderer::displayRefreshRate() const {
    SDL_DisplayMode mode{};
    if (window_ && !options_.headless && SDL_GetWindowDisplayMode(window_, &mode) == 0 &&
        mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

void Renderer::screenshotAtFrames(std::vector<std::uint64_t> frames, std::filesystem::path pattern) {
    screenshotFrames_ = std::move(frames);
    screenshotPattern_ = std::move(pattern);
}

void Renderer::takeDueScreenshots() {
    const std::uint64_t frame = world_.time().frameCount;
    const bool due =
        std::find(screenshotFrames_.begin(), screenshotFrames_.end(), frame) != screenshotFrames_.end();
    if (!due && !keepLastFrame_)
        return;
    // One capture serves both uses. The file is written first, because keeping the frame moves the
    // image away.
    Image shown = capture();
    if (due && !writePng(shown, framePath(screenshotPattern_, frame)))
        screenshotFailed_ = true;
    if (keepLastFrame_)
        lastFrame_ = std::move(shown);
}

bool Renderer::saveScreenshot(const std::filesystem::path& file) {
    if (!ok()) {
        log::error("cannot save the screenshot ", file.string(), ": nothing is drawn (", error_, ")");
        return false;
    }
    // Once a frame has been presented the back buffer can no longer be relied on, so the kept copy
    // is used. A frame drawn but not yet presented is captured directly.
    if (!drawnSincePresent_ && keepLastFrame_ && lastFrame_.width > 0)
        return writePng(lastFrame_, file);
    return writePng(capture(), file);
}

// Returns an image without pixels when nothing can be read, which writePng() reports as an error.
Image Renderer::capture() {
    Image image;
    if (!ok())
        return image;
    // Paints the recorded frame if that has not happened yet, and sets frameMade_ through
    // makeFrame(), so present() will show this very picture.
    if (drawnSincePresent_ && !frameMade_)
        makeFrame();
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0)
        return image;
    image.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const SDL_Rect all{0, 0, w, h};
    if (SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_RGBA8888, image.pixels.data(), w * 4) != 0) {
        log::error("cannot read the screen back: ", SDL_GetError());
        image.pixels.clear();
        return image;
    }
    // The screen shows no transparency, whatever alpha the clear colour had.
    for (auto& pixel : image.pixels)
        pixel |= 0xFFu;
    image.width = w;
    image.height = h;
    return image;
}

bool Renderer::writePng(const Image& image, const std::filesystem::path& file) const {
    if (image.width <= 0 || image.pixels.empty()) {
        log::error("cannot save the screenshot ", file.string(), ": the screen could not be read");
        return false;
    }
    // A failure to make the folder is not reported here; saving the file then fails too and logs
    // the error.
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    // The surface borrows the image's pixels without copying them, so the image must outlive it,
    // and freeing the surface leaves them alone. The const_cast serves SDL's signature; saving
    // only reads.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(image.pixels.data()), image.width,
                                           image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA8888);
    const bool saved = surface && IMG_SavePNG(surface, file.string().c_str()) == 0;
    if (!saved)
        log::error("cannot save the screenshot ", file.string(), ": ", SDL_GetError());
    SDL_FreeSurface(surface);
    return saved;
}

} // namespace engine
