/*
 * Turns the simulated network's state into a picture and the user's press into a close. Each frame
 * input() looks for a close press while an advert is up and moves a manual clock on; draw() only
 * books paint() with the renderer, and paint() asks the network again for the advert as it then
 * stands. The hit test and the painting both use AdLayout::of, so the box the user sees is the box
 * that reacts. Fonts are opened on first use and kept by size until the destructor.
 */
#include "engine/ads/AdOverlay.hpp"

#include "engine/ads/SimulatedAdNetwork.hpp"
#include "engine/core/Log.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>

namespace engine {

AdLayout AdLayout::of(int screenWidth, int screenHeight) {
    // Whole pixels, so the lines of the frames fall on pixels.
    const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
    // Big enough for a thumb on a phone; a tenth of the short side on a large screen.
    const float box = std::round(std::max(44.0f, std::min(w, h) * 0.1f));
    const float margin = std::round(box * 0.3f);
    // At 1280 x 720 the box is 72 and the margin 22, so the box starts at (1186, 22) and the panel
    // is 896 x 504 at (192, 108). At 360 x 640 a tenth would be 36, so the minimum of 44 applies.
    return {{std::round(w * 0.15f), std::round(h * 0.15f), std::round(w * 0.7f), std::round(h * 0.7f)},
            {w - box - margin, margin, box, box}};
}

AdOverlay::AdOverlay(World& world, SimulatedAdNetwork& network, std::filesystem::path fontFile)
    : world_(world), network_(network), fontFile_(std::move(fontFile)) {}

// Fonts must be closed before TTF_Quit, which is called only to match a TTF_Init that succeeded
// here.
AdOverlay::~AdOverlay() {
    for (auto& [size, f] : fonts_)
        TTF_CloseFont(f);
    if (ttfStarted_)
        TTF_Quit();
}

// The clock step stands outside the test for a shown advert, because load delays must run down
// while nothing is on screen.
void AdOverlay::input() {
    if (network_.anyShowing()) {
        if (Input* in = world_.service<Input>()) {
            const AdLayout layout = AdLayout::of(world_.screen().width, world_.screen().height);
            // Presses are gathered into one flag, and one before the end of the countdown counts
            // too; the network decides whether the reward was earned.
            bool close = in->keyDown(Key::escape);
            for (const PointerEvent& e : in->pointerEvents())
                close = close || (e.type == PointerEvent::down && layout.closeBox.contains(e.position));
            if (close)
                network_.pressClose();
        }
    }
    // After the close, so a fixed-step run delivers it in this frame.
    if (network_.manualClock())
        network_.advanceTime(world_.time().unscaledDeltaTime);
}

_TTF_Font* AdOverlay::font(int pixels) {
    // One failure switches text off for the overlay's lifetime, so the warning is logged once and
    // not every frame.
    if (fontMissing_)
        return nullptr;
    if (auto it = fonts_.find(pixels); it != fonts_.end())
        return it->second;
    if (!ttfStarted_) {
        if (TTF_Init() != 0) {
            log::warning("adverts are drawn without text: ", TTF_GetError());
            fontMissing_ = true;
            return nullptr;
        }
        ttfStarted_ = true;
    }
    TTF_Font* f = TTF_OpenFont(fontFile_.string().c_str(), pixels);
    if (!f) {
        log::warning("adverts are drawn without text: cannot open ", fontFile_.string(), ": ",
                     TTF_GetError());
        fontMissing_ = true;
        return nullptr;
    }
    // Sizes follow the panel height, so a new screen size adds entries while the old ones stay
    // open.
    fonts_[pixels] = f;
    return f;
}

void AdOverlay::drawText(SDL_Renderer* renderer, const std::string& text, int pixels, Vec2 center) {
    TTF_Font* f = font(std::max(8, pixels));
    if (!f)
        return;
    SDL_Surface* surface = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface)
        return;
    // Made and freed each frame: the renderer may be remade, and adverts are up only briefly.
    if (SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface)) {
        // Centres the text on the point: a surface 101 pixels wide around x = 640 starts at 590.
        const SDL_Rect to{static_cast<int>(center.x) - surface->w / 2,
                          static_cast<int>(center.y) - surface->h / 2, surface->w, surface->h};
        SDL_RenderCopy(renderer, texture, nullptr, &to);
        SDL_DestroyTexture(texture);
    }
    // The surface is freed whether or not a texture could be made from it.
    SDL_FreeSurface(surface);
}

void AdOverlay::draw() {
    if (!network_.anyShowing())
        return;
    Renderer* renderer = world_.service<Renderer>();
    if (renderer && network_.showing())
        // The countdown moves every frame: a frame with an advert up is always drawn anew.
        renderer->drawLater(world_.time().frameCount, [this] { paint(); });
}

// The advert may have closed on the network's thread since draw() booked this, so its state is
// read again and may be gone.
void AdOverlay::paint() {
    const auto shown = network_.showing();
    Renderer* renderer = world_.service<Renderer>();
    if (!shown || !renderer || !renderer->sdlRenderer())
        return;
    SDL_Renderer* r = renderer->sdlRenderer();
    const int w = world_.screen().width, h = world_.screen().height;
    const AdLayout layout = AdLayout::of(w, h);
    auto sdlRect = [](const Rect& rect) { return SDL_FRect{rect.x, rect.y, rect.width, rect.height}; };

    // Without blending, the veil's alpha of 225 would have no effect and the game would be hidden
    // completely.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 225);
    SDL_RenderFillRectF(r, nullptr);
    const bool rewarded = shown->format == SimulatedAdNetwork::Format::rewarded;
    SDL_SetRenderDrawColor(r, rewarded ? 120 : 40, rewarded ? 60 : 80, rewarded ? 150 : 140, 255);
    const SDL_FRect panel = sdlRect(layout.panel);
    SDL_RenderFillRectF(r, &panel);
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderDrawRectF(r, &panel);

    // The close box: a frame with a cross, brighter once the countdown is over.
    const Rect& c = layout.closeBox;
    const Uint8 shade = shown->finished ? 255 : 170;
    SDL_SetRenderDrawColor(r, shade, shade, shade, 255);
    const SDL_FRect box = sdlRect(c);
    SDL_RenderDrawRectF(r, &box);
    // The cross leaves a quarter of the box free on each side: in a box of 72 it runs from 18 to
    // 54.
    const float inset = c.width * 0.25f;
    for (float d = -1; d <= 1; ++d) { // three pixels thick
        SDL_RenderDrawLineF(r, c.x + inset + d, c.y + inset, c.x + c.width - inset + d,
                            c.y + c.height - inset);
        SDL_RenderDrawLineF(r, c.x + c.width - inset + d, c.y + inset, c.x + inset + d,
                            c.y + c.height - inset);
    }

    const Rect& p = layout.panel;
    const float cx = p.x + p.width / 2;
    drawText(r, rewarded ? "Rewarded advert" : "Advert", static_cast<int>(p.height * 0.1f),
             {cx, p.y + p.height * 0.15f});
    if (!shown->finished) {
        // Rounding up shows 4 for 3.2 seconds left and 1 for 0.1, so the count does not reach 0
        // before the advert is finished.
        const int seconds = static_cast<int>(std::ceil(shown->secondsLeft));
        drawText(r, std::to_string(seconds), static_cast<int>(p.height * 0.3f), {cx, p.y + p.height * 0.5f});
    }
    const char* hint = shown->finished ? (rewarded ? "Reward earned: close the advert" : "Close the advert")
                                       : (rewarded ? "Watch to the end to earn the reward"
                                                   : "The game goes on after the advert");
    drawText(r, hint, static_cast<int>(p.height * 0.06f), {cx, p.y + p.height * 0.85f});
}

} // namespace engine
