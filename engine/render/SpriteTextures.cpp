/*
 * Turns sprite pixels into SDL textures on first use and hands the same ones back afterwards. Both
 * own and forDrawing go through findOrMake, which asks cached for a live entry and otherwise
 * converts the pixels and places them. Each has its own cache, so a sprite used both ways has two
 * independent entries. forDrawing then fills in mirrored copies as they are asked for, and drop
 * clears entries from both caches.
 */
#include "engine/render/SpriteTextures.hpp"

#include "engine/core/Log.hpp"
#include "engine/render/Sprite.hpp"

#include <SDL.h>

namespace engine {

SDL_Texture* SpriteTextures::own(const Sprite& sprite, const std::shared_ptr<const Sprite>* shared) {
    // The atlas is refused here so that the caller gets a texture holding this picture alone, not
    // a shared page.
    Entry* found = findOrMake(ownTextures_, sprite, shared, false);
    return found ? found->regions[0].texture : nullptr;
}

SpriteTextures::Entry* SpriteTextures::cached(Cache& cache, const Sprite& sprite,
                                              const std::shared_ptr<const Sprite>* shared) {
    auto it = cache.find(&sprite);
    if (it == cache.end())
        return nullptr;
    Entry& entry = it->second;
    // An entry made without a shared pointer cannot be seen to expire, so it is returned as it is.
    // The first caller that brings a shared pointer makes it tracked from then on.
    if (!entry.tracked || !entry.owner.expired()) {
        if (shared && !entry.tracked) {
            entry.owner = *shared;
            entry.tracked = true;
        }
        return &entry;
    }
    // The sprite it was made for is gone and a new one lives at the same address.
    ++changes_;
    // Atlas pages belong to atlas_ and hold other pictures too, so only a texture of the entry's
    // own is destroyed.
    if (entry.ownsTexture)
        SDL_DestroyTexture(entry.regions[0].texture);
    cache.erase(it);
    return nullptr;
}

SpriteTextures::Entry* SpriteTextures::findOrMake(Cache& cache, const Sprite& sprite,
                                                  const std::shared_ptr<const Sprite>* shared,
                                                  bool useAtlas) {
    if (Entry* found = cached(cache, sprite, shared))
        return found;
    if (sprite.width <= 0 || sprite.height <= 0)
        return nullptr;
    // argbPixels reads width times height pixels without checking, so a mismatch has to stop here.
    // The product is taken in size_t, since it could overflow an int.
    if (sprite.pixels.size() !=
        static_cast<std::size_t>(sprite.width) * static_cast<std::size_t>(sprite.height)) {
        log::error("sprite \"", sprite.path, "\" has ", sprite.pixels.size(), " pixels for ", sprite.width,
                   "x", sprite.height);
        return nullptr;
    }
    const std::vector<std::uint32_t> argb = argbPixels(sprite, SDL_FLIP_NONE);
    ++changes_;
    Entry made;
    if (useAtlas)
        made.regions[0] = atlas_.add(argb.data(), sprite.width, sprite.height);
    // The region is still empty when the atlas was not wanted, the picture is over its size limit,
    // or no page could be made. All three fall back to a separate texture.
    if (!made.regions[0].texture) {
        made.regions[0] = {ownTexture(sprite, argb), {0, 0, sprite.width, sprite.height}};
        made.ownsTexture = made.regions[0].texture != nullptr;
        if (!made.ownsTexture)
            return nullptr;
    }
    if (shared) {
        made.owner = *shared;
        made.tracked = true;
    }
    return &(cache[&sprite] = made);
}

SpriteTextures::Source SpriteTextures::forDrawing(const std::shared_ptr<const Sprite>& sprite, int flip) {
    Entry* picture = findOrMake(atlasPictures_, *sprite, &sprite, true);
    if (!picture)
        return {};
    // Mirrored copies live in the atlas too: SDL's software renderer mirrors through a slow
    // rotate-and-copy, while a plain copy of a mirrored picture is as fast as any other.
    if (picture->ownsTexture)
        return {picture->regions[0], flip};
    // flip must be 0 to 3. At 0 this is the plain picture, which findOrMake has already filled.
    TextureAtlas::Region& mirrored = picture->regions[static_cast<std::size_t>(flip)];
    if (!mirrored.texture) {
        ++changes_;
        mirrored = atlas_.add(argbPixels(*sprite, flip).data(), sprite->width, sprite->height);
    }
    // Without room for a mirrored copy, the plain one is used and SDL does the mirroring.
    if (!mirrored.texture)
        return {picture->regions[0], flip};
    return {mirrored, SDL_FLIP_NONE};
}

std::vector<std::uint32_t> SpriteTextures::argbPixels(const Sprite& sprite, int flip) {
    // ARGB8888 is what SDL's blitters and GPU back ends handle fastest; sprites keep 0xRRGGBBAA.
    std::vector<std::uint32_t> argb(sprite.pixels.size());
    const int w = sprite.width, h = sprite.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int fromX = flip & SDL_FLIP_HORIZONTAL ? w - 1 - x : x;
            const int fromY = flip & SDL_FLIP_VERTICAL ? h - 1 - y : y;
            const std::uint32_t rgba = sprite.pixels[static_cast<std::size_t>(fromY * w + fromX)];
            // Moves alpha from the lowest byte to the highest: 0x11223344 becomes 0x00112233 |
            // 0x44000000, which is 0x44112233.
            argb[static_cast<std::size_t>(y * w + x)] = rgba >> 8 | rgba << 24;
        }
    return argb;
}

SDL_Texture* SpriteTextures::ownTexture(const Sprite& sprite, const std::vector<std::uint32_t>& argb) const {
    SDL_Texture* made = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                          sprite.width, sprite.height);
    if (!made) {
        log::error("cannot make a texture for \"", sprite.path, "\": ", SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(made, nullptr, argb.data(), sprite.width * 4);
    SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(made, SDL_ScaleModeNearest);
    return made;
}

void SpriteTextures::drop(bool staleOnly) {
    for (Cache* cache : {&atlasPictures_, &ownTextures_}) {
        for (auto it = cache->begin(); it != cache->end();) {
            const Entry& entry = it->second;
            // Untracked entries survive a staleOnly pass, as nothing tells whether their sprite
            // still exists.
            if (staleOnly && !(entry.tracked && entry.owner.expired())) {
                ++it;
                continue;
            }
            ++changes_;
            if (entry.ownsTexture)
                SDL_DestroyTexture(entry.regions[0].texture);
            it = cache->erase(it);
        }
    }
}

} // namespace engine
