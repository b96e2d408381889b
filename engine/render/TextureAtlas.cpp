/*
 * Packs pictures into square texture pages, filling each shelf from left to right and the shelves
 * from top to bottom. add works on the newest page only and calls newPage when a picture no longer
 * fits below, so space left on older pages stays unused.
 */
#include "engine/render/TextureAtlas.hpp"

#include "engine/core/Log.hpp"

#include <SDL.h>
#include <algorithm>

namespace engine {

namespace {

// The transparent pixel kept on every side of a picture.
constexpr int padding = 1;

} // namespace

TextureAtlas::~TextureAtlas() {
    for (Page& page : pages_)
        SDL_DestroyTexture(page.texture);
}

bool TextureAtlas::newPage() {
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, pageSize, pageSize);
    if (!texture) {
        log::error("cannot make a texture page: ", SDL_GetError());
        return false;
    }
    // A new static texture holds whatever memory it got: start from transparent.
    const std::vector<std::uint32_t> clear(static_cast<std::size_t>(pageSize) * pageSize, 0);
    SDL_UpdateTexture(texture, nullptr, clear.data(), pageSize * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    pages_.push_back({texture});
    return true;
}

TextureAtlas::Region TextureAtlas::add(const std::uint32_t* argb, int w, int h) {
    if (w <= 0 || h <= 0 || w > largest || h > largest)
        return {};
    // A 16 by 16 picture takes an 18 by 18 cell, so 56 of them fit on one shelf of 1024.
    const int cellW = w + 2 * padding, cellH = h + 2 * padding;
    if (pages_.empty() && !newPage())
        return {};
    Page* page = &pages_.back();
    if (page->x + cellW > pageSize) {
        page->x = 0;
        page->y += page->shelfHeight;
        page->shelfHeight = 0;
    }
    // A new page needs no second check, as the largest cell is 130. The page pointer must be
    // fetched again because growing pages_ may move its elements.
    if (page->y + cellH > pageSize) {
        if (!newPage())
            return {};
        page = &pages_.back();
    }
    const SDL_Rect area{page->x + padding, page->y + padding, w, h};
    SDL_UpdateTexture(page->texture, &area, argb, w * 4);
    page->x += cellW;
    page->shelfHeight = std::max(page->shelfHeight, cellH);
    return {page->texture, area};
}

} // namespace engine
