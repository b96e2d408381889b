#pragma once

#include "engine/core/Math.hpp"
#include "engine/core/World.hpp"

#include <filesystem>
#include <map>
#include <string>

struct _TTF_Font;
struct SDL_Renderer;

namespace engine {

class SimulatedAdNetwork;

// Where the parts of a shown advert sit on a screen of a given size, pixels (origin top-left).
struct AdLayout {
    Rect panel;    // the advert itself
    Rect closeBox; // the close button, top right; a press inside it closes the advert
    static AdLayout of(int screenWidth, int screenHeight);
};

// Draws the simulated network's advert over everything and lets the user close it: a press in the
// close box or Escape. Add it after every other drawing system (after Ui), so its draw() comes last.
//
// input(): the close press, then, with the network's manual clock, moves that clock on by the frame's
// unscaled time (so fixed-step runs count adverts down in frame time). draw(): a dark veil, the panel,
// the countdown and the close box, with SDL's renderer; text in DejaVu Sans through SDL_ttf (skipped
// when the font cannot be opened). Neither touches SDL while no advert is up.
class AdOverlay : public System {
public:
    AdOverlay(World& world, SimulatedAdNetwork& network,
              std::filesystem::path fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    ~AdOverlay() override;
    AdOverlay(const AdOverlay&) = delete;
    AdOverlay& operator=(const AdOverlay&) = delete;

    void input() override;
    void draw() override;

private:
    // Draws the advert shown now (when the renderer makes the frame).
    void paint();
    _TTF_Font* font(int pixels);
    void drawText(SDL_Renderer* renderer, const std::string& text, int pixels, Vec2 center);

    World& world_;
    SimulatedAdNetwork& network_;
    std::filesystem::path fontFile_;
    bool ttfStarted_ = false;
    bool fontMissing_ = false;
    std::map<int, _TTF_Font*> fonts_; // by pixel size
};

} // namespace engine
