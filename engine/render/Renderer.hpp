#pragma once

#include "engine/art/PixelArt.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/World.hpp"
#include "engine/render/DebugLines.hpp"
#include "engine/render/SpriteGeometry.hpp"
#include "engine/render/SpriteTextures.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;
union SDL_Event;

namespace engine {

class Camera;
class SpriteRenderer;
struct Sprite;

// How the renderer opens its surface.
struct RendererOptions {
    // No visible window: a hidden window of SDL's offscreen video driver (OpenGL through EGL), or of
    // the dummy driver with the software renderer when that is chosen or offscreen cannot start.
    bool headless = false;
    // Window or offscreen size, pixels.
    int width = 1280;
    int height = 720;
    // Wait for the display's refresh in present() (windows only).
    bool vsync = true;
    // Frames per second present() sleeps to when vsync does not wait (off, headless, or the software
    // renderer, which accepts vsync without waiting); 0 runs flat out, displayRate the display's rate.
    double frameCap = 60;
    static constexpr double displayRate = -1;
    // Use SDL's software renderer (pixel-exact across machines: tests pin it).
    bool software = false;
    // Use the accelerated renderer even when its OpenGL driver rasterises in software (llvmpipe,
    // softpipe, swrast); otherwise such a driver gives way to SDL's software renderer, which costs
    // about half the CPU, a third of the memory and a third of the start-up.
    bool accelerated = false;
    // Draw and show frames. Off (a headless run that takes no screenshot) the world and the UI are
    // still laid out and run exactly the same; only the pixels are never made.
    bool draw = true;
    // The window's title.
    std::string title = "Eight Worlds";
};

// True when an OpenGL driver name (GL_RENDERER) is one of Mesa's software rasterisers.
bool isSoftwareRasteriser(std::string_view glRenderer);

// Counts of the last draw(), for benchmarks and the developer overlay.
struct DrawStats {
    int sprites = 0; // sprite renderers drawn
    int culled = 0;  // enabled ones skipped because they lay outside the view
    int pieces = 0;  // texture copies made (a tiled sprite makes several)
};

// The engine's drawing on SDL2's renderer, and the owner of SDL's video and event pump. Add it as the
// first system; it registers itself as the Renderer service.
//
// Each frame: input() begins the Input frame and hands every SDL event to Input::handle and to each
// listener; lateFrame() moves cameras toward their targets; draw() lists what the frame draws: the
// camera's background, the sprites and, while F2 is on, the physics debug lines; later systems add
// theirs with drawLater. After World::frame the app calls present(), which makes and shows the frame
// unless it is the one shown already, takes the screenshots asked for and sleeps to the frame cap.
// Keys handled here as well as passed on: F11 toggles desktop fullscreen, F2 the debug lines.
class Renderer : public System {
public:
    // Opens SDL video and a window (or the offscreen surface). Never throws: check ok().
    Renderer(World& world, RendererOptions options = {});
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Closes what is open and tries again with these options (e.g. headless after a window failed).
    bool open(const RendererOptions& options);
    // True when a surface is open and drawing works.
    bool ok() const { return renderer_ != nullptr; }
    // SDL's name of the renderer in use ("software", "opengl"...) and why it was chosen; empty when !ok().
    const std::string& rendererName() const { return rendererName_; }
    const std::string& rendererReason() const { return rendererReason_; }
    // Frames are drawn and shown (RendererOptions::draw).
    bool drawing() const { return ok() && options_.draw; }
    // Adds drawing to this frame, after the world's sprites and whatever was added before: paint runs
    // when the frame is made, with this renderer's SDL renderer. fingerprint sums up what it draws: a
    // frame whose every part has the fingerprint of the frame shown last is neither drawn nor shown
    // again. Call it from a system's draw().
    void drawLater(std::uint64_t fingerprint, std::function<void()> paint);
    // Why opening failed, for the user ("cannot open a window: ..."); empty when ok().
    const std::string& error() const { return error_; }
    const RendererOptions& options() const { return options_; }

    // ---- SDL objects for the other media modules ------------------------------------------------
    SDL_Renderer* sdlRenderer() const { return renderer_; }
    // The window; headless runs have a hidden one of the offscreen or dummy driver. Null when !ok().
    SDL_Window* window() const { return window_; }
    // The sprite's own texture, made on first use with nearest filtering (crisp when scaled); null for
    // an empty sprite. The shared form also notices when a sprite is freed and another takes its address.
    SDL_Texture* texture(const Sprite& sprite);
    SDL_Texture* texture(const std::shared_ptr<const Sprite>& sprite);
    // Where the world's drawing takes the sprite from: a rectangle of a texture shared with other
    // small sprites (so they draw in one batch), or the whole of its own texture when it is large.
    TextureAtlas::Region region(const std::shared_ptr<const Sprite>& sprite);

    // Every SDL event of the frame is passed to each listener in the order they were added.
    void addEventListener(std::function<void(const SDL_Event&)> listener);
    // True once the window was closed or SDL asked the program to quit (Ctrl-C included).
    bool quitRequested() const { return quit_; }

    // ---- The view -------------------------------------------------------------------------------
    // The first active, enabled Camera in creation order, or null (a default view at the origin).
    Camera* activeCamera() const;
    // Screen pixels (origin top-left, y down) of a world point under the active view, and back.
    Vec2 worldToScreen(Vec2 world) const;
    Vec2 screenToWorld(Vec2 screen) const;
    // Screen pixels per world unit of the active view.
    float pixelsPerUnit() const;
    // The world rectangle the active view shows (x, y its bottom-left corner).
    Rect viewRect() const;

    // ---- Debug lines ----------------------------------------------------------------------------
    bool debugLines() const { return debugLines_; }
    void setDebugLines(bool on) { debugLines_ = on; }

    // ---- Frames and screenshots ------------------------------------------------------------------
    // Makes and shows the frame drawn (unless it is the frame shown already), takes the screenshots
    // due at this frame, then sleeps to the frame cap.
    void present();
    // Frames actually drawn and shown by present() (unchanged frames are skipped).
    std::uint64_t framesShown() const { return framesShown_; }
    // Writes a PNG of what is shown: the frame drawn but not yet presented, or else the last one
    // presented. False (and an error logged) when it cannot be written.
    bool saveScreenshot(const std::filesystem::path& file);
    // Takes a screenshot in present() at each of these frame numbers (World time frameCount). The
    // pattern's "{frame}" is replaced by the number; without one, "-N" goes before the extension.
    void screenshotAtFrames(std::vector<std::uint64_t> frames, std::filesystem::path pattern);
    // Keeps a copy of every presented frame, so a screenshot after the last present() shows exactly
    // that frame whatever the renderer does to its back buffer (one read-back per frame).
    void keepLastFrame(bool keep) { keepLastFrame_ = keep; }
    // True once a screenshot of screenshotAtFrames could not be written (the reason is logged).
    bool screenshotFailed() const { return screenshotFailed_; }
    // The pixels of the render target now (0xRRGGBBAA, opaque), screen-sized; a frame drawn but not
    // made yet is made first.
    Image capture();

    const DrawStats& lastDrawStats() const { return stats_; }

    // ---- System -----------------------------------------------------------------------------------
    void input() override;
    void lateFrame() override;
    void draw() override;
    void sceneLoaded() override;

private:
    // The active view: its centre in the world, its scale and the screen's size in pixels.
    struct View {
        Vec2 center;
        float pixelsPerUnit = 1;
        float width = 0, height = 0;
        Vec2 toScreen(Vec2 world) const;
        Vec2 toWorld(Vec2 screen) const;
        Rect worldRect() const;
    };
    struct DrawItem {
        const SpriteRenderer* renderer;
        SpritePose pose;
        int sortingOrder;
    };
    // One texture copy of the world's drawing, made when the frame is made.
    struct Piece {
        SDL_Texture* texture;
        SDL_Rect src;
        SDL_FRect dst;
        double angle;
        int flip;
        std::uint32_t tint; // 0xRRGGBBAA
    };
    struct Later {
        std::uint64_t fingerprint;
        std::function<void()> paint;
    };

    void close();
    bool openSurface();
    void updateScreen();
    void handleEngineKeys(const SDL_Event& event);
    void toggleFullscreen();
    void applyKeepAwake();
    View currentView() const;
    Vec2 drawOffset(const Object& object) const;
    void drawSprite(const View& view, const DrawItem& item);
    void drawDebugLines();
    std::uint64_t frameFingerprint() const;
    // Makes the frame drawn into the render target: clear, pieces, debug lines, the later drawing.
    void makeFrame();
    void chooseRenderer(bool software, bool headless);
    void takeDueScreenshots();
    bool writePng(const Image& image, const std::filesystem::path& file) const;
    void pace();
    // The display's refresh rate, 60 when it is not known (or headless).
    double displayRefreshRate() const;

    World& world_;
    RendererOptions options_;
    std::string error_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool videoStarted_ = false;
    bool vsyncActive_ = false;
    bool fullscreen_ = false;
    bool quit_ = false;
    bool debugLines_ = false;
    bool keepAwakeApplied_ = false;
    bool drawnSincePresent_ = false;
    // The frame drawn is in the render target (made), and the target changed since it was last shown.
    bool frameMade_ = false;
    // The window needs the frame again (exposed, resized, restored) though nothing in it changed.
    bool showAgain_ = true;
    // The fingerprint of the frame last shown.
    std::uint64_t shownFingerprint_ = 0;
    std::uint64_t framesShown_ = 0;
    // present() showed a frame (so vsync, if real, waited) in the frame being paced.
    bool presentedNow_ = false;
    std::string rendererName_, rendererReason_;
    // glFlush of the OpenGL renderer: without it a hidden window's frames queue up unseen.
    void (*glFlush_)() = nullptr;
    std::uint32_t clearColor_ = 0;
    std::vector<Piece> pieces_;
    std::vector<Later> later_;
    bool keepLastFrame_ = false;
    bool screenshotFailed_ = false;
    // Window pixels per window coordinate (above 1 on high-density screens).
    float pixelRatio_ = 1;
    int outputWidth_ = 0, outputHeight_ = 0;
    // The window's size before it went fullscreen, restored when it comes back.
    int windowedWidth_ = 0, windowedHeight_ = 0;
    std::deque<std::function<void(const SDL_Event&)>> listeners_;
    std::unique_ptr<SpriteTextures> textures_;
    std::vector<DrawItem> items_;
    std::vector<DebugLine> lines_;
    DrawStats stats_;
    std::vector<std::uint64_t> screenshotFrames_;
    std::filesystem::path screenshotPattern_;
    Image lastFrame_;
    std::chrono::steady_clock::time_point nextPresent_{};
};

} // namespace engine
