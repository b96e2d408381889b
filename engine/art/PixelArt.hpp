#pragma once

#include "engine/core/Math.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A picture of width x height pixels, row by row from the top-left corner.
struct Image {
    int width = 0, height = 0;
    // One 0xRRGGBBAA value per pixel (alpha 0 is fully transparent).
    std::vector<std::uint32_t> pixels;

    // The pixel at column x, row y (0, 0 is the top-left); the caller keeps x, y inside the image.
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// One sprite (or animation frame) of a sheet.
struct SpriteArt {
    std::string name;
    Image image;
    // The point the sprite is placed by, as a fraction of the frame: x from the left, y from the bottom.
    Vec2 pivot{0.5f, 0.5f};
    // How many pixels make one world unit (metre); the sprite is image.width / pixelsPerUnit wide.
    float pixelsPerUnit = 16;
};

// The sprites of one art file, in file order; they share the file's palette.
struct ArtSheet {
    // The file's name without folder and extension ("demo" for "Art/demo.art").
    std::string name;
    std::vector<SpriteArt> sprites;

    // The sprite with this name, or null.
    const SpriteArt* find(std::string_view spriteName) const;
};

// Reads an art sheet from its text. Problems are appended to errors as "fileName:line: message"; a
// sprite with a problem is left out and every other sprite is kept. Never throws on bad text.
ArtSheet parseArt(std::string_view text, const std::string& fileName, std::vector<std::string>& errors);

// Reads and parses an art file; a file that cannot be read gives an empty sheet and one error.
ArtSheet loadArtFile(const std::filesystem::path& path, std::vector<std::string>& errors);

} // namespace engine
