#pragma once

#include "engine/core/Math.hpp"
#include "engine/ui/Font.hpp"
#include "engine/ui/Graphic.hpp"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ImDrawList;
struct SDL_Renderer;
struct SDL_Texture;
struct ImFont;
struct ImFontAtlas;

namespace engine {

class Renderer;
struct Sprite;

// The fonts of a Dear ImGui atlas, one per face and pixel size (ImGui 1.86 draws a font sharply only at
// the size it was baked at). A size asked for the first time is queued and baked before the next
// frame; until then the nearest size of the face stands in, scaled.
//
// A font is baked with Latin-1 only, so start-up stays fast; a character drawn that the font lacks
// is asked for and baked into that font before the next frame, from its face or, when the face has
// no such glyph, from the fallback face merged into every font (CJK). Until then, and for good when
// no face has it (ImGui reads characters past U+FFFF, such as emoji, as U+FFFD), it shows as a box.
class FontCache {
public:
    // Bakes the standard font at the default size into the atlas; glyphs its faces lack come from
    // fallbackFace (a missing one is reported once, and those glyphs stay boxes).
    explicit FontCache(ImFontAtlas& atlas, std::filesystem::path fallbackFace = Font::fallbackFace());
    // A font and the pixel size to draw it at.
    struct Choice {
        ImFont* font;
        float pixels;
    };
    // The font for a face (null family: the standard font) at a pixel size.
    Choice get(const Font* family, bool bold, float pixels);
    // The atlas's first font (the standard font at the default size): the overlay's.
    ImFont* fallback() const { return fallback_; }
    // Asks for the characters of UTF-8 text that font lacks, to be baked into it by the next bake.
    void want(ImFont& font, std::string_view text);
    // Bakes the queued sizes and characters; true when the atlas was rebuilt (its texture must be
    // made again).
    bool bakeQueued();

    // Sizes outside this range are drawn at its ends, pixels.
    static constexpr int smallest = 6, largest = 160;
    // The atlas's budget: the sum of the squares of the baked sizes (about 4096 x 2048 pixels of
    // glyphs). Sizes asked for beyond it are drawn by scaling the nearest baked one. A size's square
    // pays for its Latin-1 glyphs (about a hundred squares of its size); each character added to it
    // costs a hundredth of that square, and characters beyond the budget stay boxes.
    static constexpr long budget = 60000;
    // What a missing glyph is drawn as: WHITE SQUARE, baked into every font with Latin-1.
    static constexpr unsigned missingGlyph = 0x25A1;

private:
    using Key = std::pair<std::string, int>;
    // The characters added to one baked font, and the glyph ranges its configurations are built with.
    struct Added {
        int pixels = 0;
        std::set<unsigned> asked; // every character asked for, baked or not
        std::set<unsigned> baked;
        std::vector<unsigned short> ranges;         // Latin-1, the box and the baked characters
        std::vector<unsigned short> fallbackRanges; // the baked characters only
    };
    const std::vector<char>* face(const std::string& file);
    ImFont* bake(const std::string& file, int pixels);
    // Builds the atlas; a failed build falls back to ImGui's own font so drawing goes on.
    void build();

    ImFontAtlas& atlas_;
    std::string fallbackFile_;
    std::map<Key, ImFont*> fonts_;
    std::set<Key> queued_;
    std::map<std::string, std::vector<char>> faces_; // empty: unreadable
    std::map<const ImFont*, Added> added_;
    ImFont* fallback_ = nullptr;
    long spent_ = 0;
    bool charactersQueued_ = false;
};

// How a piece of text is drawn.
struct TextLook {
    const Font* font = nullptr;
    float pixels = 14;
    bool bold = false;
    Color color{0, 0, 0, 1};
    TextAnchor alignment = TextAnchor::upperLeft;
    bool wordWrap = false;
    // A text field's line: never wrapped, and when wider than its area it shows its end (where the
    // caret is), cut at the area's sides.
    bool showsEnd = false;
};

// A picture drawn as one texture copy when the draw list is rendered (a draw-list callback): SDL's
// software renderer copies a rectangle many times faster than it rasterises the same quad as geometry.
struct ImageCopy {
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    Rect uv;
    Rect screen;
    std::uint32_t tint; // 0xRRGGBBAA
};

// Draws pictures, fills and text into a Dear ImGui draw list in screen pixels; the canvases and the
// GUI pass share one, so what is drawn later lies on top.
class Painter {
public:
    // Draws into list; pictures come from the renderer's textures (their copies kept in copies until
    // the list is rendered), text from the fonts.
    Painter(Renderer& renderer, FontCache& fonts, ImDrawList& list, std::deque<ImageCopy>& copies)
        : renderer_(renderer), fonts_(fonts), list_(list), copies_(copies) {}

    // A solid rectangle (nothing for a transparent colour).
    void fill(Rect rect, Color color);
    // A sprite over screen, showing its uv part (fractions from its top-left), tinted.
    void image(const std::shared_ptr<const Sprite>& sprite, Rect screen, Rect uv, Color tint);
    // Text in area; returns where the text ends (the top of a caret after its last character).
    Vec2 text(Rect area, std::string_view text, const TextLook& look);
    // The height of one line of text in this look, pixels.
    float lineHeight(const TextLook& look);

private:
    Renderer& renderer_;
    FontCache& fonts_;
    ImDrawList& list_;
    std::deque<ImageCopy>& copies_;
};

} // namespace engine
