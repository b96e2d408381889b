#pragma once

#include <SDL_image.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace testing_support {

// A PNG read back as RGBA pixels; empty (0 x 0) when it cannot be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    explicit Picture(const std::filesystem::path& png) {
        SDL_Surface* loaded = IMG_Load(png.c_str());
        if (!loaded)
            return;
        if (SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0)) {
            width = converted->w;
            height = converted->h;
            rgba.resize(static_cast<std::size_t>(width * height * 4));
            for (int y = 0; y < height; ++y) {
                const auto* row = static_cast<const std::uint8_t*>(converted->pixels) + y * converted->pitch;
                std::copy(row, row + width * 4, rgba.begin() + y * width * 4);
            }
            SDL_FreeSurface(converted);
        }
        SDL_FreeSurface(loaded);
    }
    const std::uint8_t* at(int x, int y) const {
        return &rgba[static_cast<std::size_t>((y * width + x) * 4)];
    }
};

// The share of pixels of rows top..bottom (all columns) whose colour differs between two pictures of
// one size by more than a small tolerance in any channel; 1 when the sizes differ.
inline double differingShare(const Picture& a, const Picture& b, int top, int bottom) {
    if (a.width != b.width || a.height != b.height || a.width == 0)
        return 1;
    int differing = 0, all = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < a.width; ++x, ++all) {
            const std::uint8_t *p = a.at(x, y), *q = b.at(x, y);
            differing += std::abs(p[0] - q[0]) > 8 || std::abs(p[1] - q[1]) > 8 || std::abs(p[2] - q[2]) > 8;
        }
    return all ? static_cast<double>(differing) / all : 0;
}

} // namespace testing_support
