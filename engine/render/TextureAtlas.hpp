#pragma once

#include <SDL_rect.h>
#include <cstdint>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

// Packs small pictures into a few large textures. Sprites drawn one after another from the same
// texture go to the GPU as one batch; a texture per sprite would cost a draw call each.
class TextureAtlas {
public:
    // A picture's place: the texture holding it and its rectangle there, pixels.
    struct Region {
        SDL_Texture* texture = nullptr;
        SDL_Rect area{};
    };
    // Side of each page, pixels.
    static constexpr int pageSize = 1024;
    // Pictures wider or taller than this get no place (the caller gives them a texture of their own).
    static constexpr int largest = 128;

    explicit TextureAtlas(SDL_Renderer* renderer) : renderer_(renderer) {}
    // Destroys the pages; call before the SDL renderer goes.
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // Copies a picture of w x h pixels (0xAARRGGBB, rows from the top) into a page, with a transparent
    // pixel around it so neighbours never bleed in. An empty region when it is too large or no page
    // can be made.
    Region add(const std::uint32_t* argb, int w, int h);

private:
    // Pictures are laid in rows ("shelves") from the top-left; a picture too tall or wide for the
    // current shelf opens the next one.
    struct Page {
        SDL_Texture* texture = nullptr;
        int x = 0, y = 0, shelfHeight = 0;
    };
    bool newPage();

    SDL_Renderer* renderer_;
    std::vector<Page> pages_;
};

} // namespace engine
