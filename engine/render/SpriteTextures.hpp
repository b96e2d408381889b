#pragma once

#include "engine/render/TextureAtlas.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

struct Sprite;

// The GPU copies of sprites, made once each: small pictures packed into atlas pages (with their
// mirrored copies) for drawing the world, and whole textures of their own for whoever needs one.
//
// Entries are keyed by the sprite's address. One made through a shared pointer remembers its sprite
// weakly, so a sprite freed and another made at the same address never gets the old picture.
class SpriteTextures {
public:
    // What to copy for a sprite drawn with a mirroring (SDL_RendererFlip bits), and the mirroring
    // SDL must still apply (none when a mirrored copy was drawn into the atlas).
    struct Source {
        TextureAtlas::Region region;
        int flip = 0;
    };

    explicit SpriteTextures(SDL_Renderer* renderer) : renderer_(renderer), atlas_(renderer) {}
    // Destroys every texture; call before the SDL renderer goes.
    ~SpriteTextures() { drop(false); }
    SpriteTextures(const SpriteTextures&) = delete;
    SpriteTextures& operator=(const SpriteTextures&) = delete;

    // The sprite's own texture (nearest filtering); null for an empty or broken sprite. shared, when
    // given, is the pointer that owns it.
    SDL_Texture* own(const Sprite& sprite, const std::shared_ptr<const Sprite>* shared);
    // Where to copy the sprite from when drawing it mirrored by flip; an empty region when it cannot
    // be drawn.
    Source forDrawing(const std::shared_ptr<const Sprite>& sprite, int flip);
    // Forgets the pictures of sprites that are gone (staleOnly), or all of them.
    void drop(bool staleOnly);
    // Counts every texture made, filled or destroyed: while it stands still, a texture and area drawn
    // last frame still hold the same picture.
    std::uint64_t changes() const { return changes_; }

private:
    // A sprite's picture as it is and, made on first use, mirrored (index 1 horizontally, 2
    // vertically, 3 both). A large picture has one texture of its own that SDL mirrors when drawing.
    struct Entry {
        std::array<TextureAtlas::Region, 4> regions{};
        bool ownsTexture = false;
        std::weak_ptr<const Sprite> owner;
        bool tracked = false; // owner was set: once it expires the entry is stale
    };
    using Cache = std::unordered_map<const Sprite*, Entry>;

    Entry* cached(Cache& cache, const Sprite& sprite, const std::shared_ptr<const Sprite>* shared);
    Entry* findOrMake(Cache& cache, const Sprite& sprite, const std::shared_ptr<const Sprite>* shared,
                      bool useAtlas);
    static std::vector<std::uint32_t> argbPixels(const Sprite& sprite, int flip);
    SDL_Texture* ownTexture(const Sprite& sprite, const std::vector<std::uint32_t>& argb) const;

    SDL_Renderer* renderer_;
    TextureAtlas atlas_;
    Cache atlasPictures_; // for drawing the world
    Cache ownTextures_;   // for own()
    std::uint64_t changes_ = 0;
};

} // namespace engine
