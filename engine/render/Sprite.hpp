#pragma once

#include "engine/core/Math.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Assets;

// A picture made from text pixel art: its pixels, the point it is drawn around and its size in the
// world. Loaded by path "Art/SHEET.art#NAME"; the renderer makes its texture on first use.
struct Sprite {
    std::string path;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // RGBA8888 as 0xRRGGBBAA, rows from the top
    Vec2 pivot{0.5f, 0.5f};            // 0..1 of the picture, from its bottom-left
    float pixelsPerUnit = 16;

    // Size in world units at scale 1.
    Vec2 worldSize() const { return {width / pixelsPerUnit, height / pixelsPerUnit}; }
    // Reads "Art/SHEET.art#NAME": the sheet is parsed once and every sprite of it cached in assets.
    // Null, with error set ("no sprite \"x\" in Art/demo.art", the sheet's faults...), on failure.
    static std::shared_ptr<const Sprite> loadAsset(Assets& assets, const std::string& path,
                                                   std::string& error);
};

} // namespace engine
