#include "engine/ui/Painter.hpp"

#include "engine/core/Log.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Sprite.hpp"

#include <SDL.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <imgui.h>
#include <imgui_internal.h>
#include <span>
#include <stb_truetype.h>

namespace engine {

namespace {

ImU32 toImGui(Color c) {
    return ImGui::ColorConvertFloat4ToU32({c.r, c.g, c.b, c.a});
}

// Renders an ImageCopy at its place in the draw list, inside the command's clip rectangle.
void copyImage(const ImDrawList*, const ImDrawCmd* command) {
    const auto& copy = *static_cast<const ImageCopy*>(command->UserCallbackData);
    int w = 0, h = 0;
    if (SDL_QueryTexture(copy.texture, nullptr, nullptr, &w, &h) != 0)
        return;
    const ImVec4& c = command->ClipRect;
    const SDL_Rect clip{static_cast<int>(c.x), static_cast<int>(c.y), static_cast<int>(c.z - c.x),
                        static_cast<int>(c.w - c.y)};
    SDL_RenderSetClipRect(copy.renderer, &clip);
    const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
    const SDL_Rect src{static_cast<int>(std::lround(copy.uv.x * fw)),
                       static_cast<int>(std::lround(copy.uv.y * fh)),
                       std::max(1, static_cast<int>(std::lround(copy.uv.width * fw))),
                       std::max(1, static_cast<int>(std::lround(copy.uv.height * fh)))};
    const SDL_FRect dst{copy.screen.x, copy.screen.y, copy.screen.width, copy.screen.height};
    SDL_SetTextureColorMod(copy.texture, static_cast<Uint8>(copy.tint >> 24),
                           static_cast<Uint8>(copy.tint >> 16), static_cast<Uint8>(copy.tint >> 8));
    SDL_SetTextureAlphaMod(copy.texture, static_cast<Uint8>(copy.tint));
    SDL_RenderCopyF(copy.renderer, copy.texture, &src, &dst);
    // The texture may also be drawn as geometry, which its modulation would tint too.
    SDL_SetTextureColorMod(copy.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(copy.texture, 255);
}

// Tab stops, in font sizes: wide enough for a column of a score table.
constexpr float tabStop = 4;

// Where the next UTF-8 character after p starts.
const char* nextCharacter(const char* p, const char* end) {
    ++p;
    while (p < end && (static_cast<unsigned char>(*p) & 0xC0) == 0x80)
        ++p;
    return p;
}

} // namespace

// ---- FontCache ------------------------------------------------------------------------------------

namespace {

// Every font holds Latin-1 and the box that stands for a missing glyph.
constexpr ImWchar latin1[] = {0x20, 0xFF, FontCache::missingGlyph, FontCache::missingGlyph};

bool inLatin1(unsigned c) {
    return c >= latin1[0] && c <= latin1[1];
}

// Glyph ranges, zero-ended: the given ones, then one range per run of consecutive characters.
std::vector<ImWchar> rangesOf(std::span<const ImWchar> first, const std::set<unsigned>& characters) {
    std::vector<ImWchar> ranges(first.begin(), first.end());
    for (unsigned c : characters) {
        if (ranges.size() > first.size() && ranges.back() + 1u == c)
            ranges.back() = static_cast<ImWchar>(c);
        else
            ranges.insert(ranges.end(), {static_cast<ImWchar>(c), static_cast<ImWchar>(c)});
    }
    ranges.push_back(0);
    return ranges;
}

// A face's line height (ascent to descent) in ems: ImGui sizes a face by its line height.
float lineInEms(const std::vector<char>& face) {
    const auto* data = reinterpret_cast<const unsigned char*>(face.data());
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)))
        return 1;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const float line = static_cast<float>(ascent - descent) * stbtt_ScaleForMappingEmToPixels(&info, 1);
    return line > 0 ? line : 1;
}

// ImGui draws a missing glyph as "?", which reads as part of a name: draw the box instead.
void drawMissingAsBox(ImFont& font) {
    const ImFontGlyph* box = font.FindGlyphNoFallback(static_cast<ImWchar>(FontCache::missingGlyph));
    if (!box)
        return;
    font.FallbackChar = static_cast<ImWchar>(FontCache::missingGlyph);
    font.FallbackGlyph = box;
    font.FallbackAdvanceX = box->AdvanceX;
    for (int c = 0; c < font.IndexLookup.Size; ++c)
        if (font.IndexLookup[c] == static_cast<ImWchar>(-1))
            font.IndexAdvanceX[c] = box->AdvanceX;
}

} // namespace

FontCache::FontCache(ImFontAtlas& atlas, std::filesystem::path fallbackFace)
    : atlas_(atlas), fallbackFile_(fallbackFace.string()) {
    fallback_ = bake(Font::standard()->regular.string(), 14);
    if (!fallback_) {
        log::warning("the standard font ", Font::standard()->regular.string(),
                     " is missing: UI text uses a built-in font");
        fallback_ = atlas_.AddFontDefault();
    }
    build();
}

void FontCache::build() {
    // Each configuration is built with its font's ranges as they are now (the vectors may have moved).
    for (ImFontConfig& config : atlas_.ConfigData)
        if (auto it = added_.find(config.DstFont); it != added_.end())
            config.GlyphRanges =
                config.MergeMode ? it->second.fallbackRanges.data() : it->second.ranges.data();
    if (atlas_.Build()) {
        for (ImFont* font : atlas_.Fonts)
            drawMissingAsBox(*font);
        return;
    }
    log::error("the UI font atlas cannot be built: UI text uses a built-in font");
    atlas_.Clear();
    fonts_.clear();
    added_.clear();
    fallback_ = atlas_.AddFontDefault();
    atlas_.Build();
}

const std::vector<char>* FontCache::face(const std::string& file) {
    auto [it, added] = faces_.try_emplace(file);
    if (added) {
        // One read of the whole file: the fallback face is megabytes.
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        if (in && looksLikeFontFile(file)) {
            it->second.resize(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
            in.seekg(0);
            if (!in.read(it->second.data(), static_cast<std::streamsize>(it->second.size())))
                it->second.clear();
        }
        if (it->second.empty())
            log::warning("cannot use the font file ", file, ": it is missing or not a TrueType font",
                         file == fallbackFile_ ? " (text the UI font lacks, such as Chinese, Japanese or "
                                                 "Korean, shows as boxes; install fonts-droid-fallback)"
                                               : "");
    }
    return it->second.empty() ? nullptr : &it->second;
}

ImFont* FontCache::bake(const std::string& file, int pixels) {
    const std::vector<char>* data = face(file);
    if (!data)
        return nullptr;
    ImFontConfig config;
    // The data stays with the cache; one sample per pixel keeps the atlas small and the text crisp.
    config.FontDataOwnedByAtlas = false;
    config.OversampleH = config.OversampleV = 1;
    config.PixelSnapH = true;
    ImFont* font = atlas_.AddFontFromMemoryTTF(
        const_cast<char*>(data->data()), static_cast<int>(data->size()), static_cast<float>(pixels), &config);
    if (!font)
        return nullptr;
    fonts_[{file, pixels}] = font;
    Added& added = added_[font];
    added.pixels = pixels;
    added.ranges = rangesOf(latin1, {});
    added.fallbackRanges = rangesOf({}, {});
    // The fallback face comes second, so it gives only the glyphs the font's own face lacks; its
    // letters are as large as the face's (the same em, though its line is taller).
    if (const std::vector<char>* fallbackData = face(fallbackFile_)) {
        config.MergeMode = true;
        config.DstFont = font;
        const float fallbackPixels = static_cast<float>(pixels) * lineInEms(*fallbackData) / lineInEms(*data);
        atlas_.AddFontFromMemoryTTF(const_cast<char*>(fallbackData->data()),
                                    static_cast<int>(fallbackData->size()), fallbackPixels, &config);
    }
    return font;
}

void FontCache::want(ImFont& font, std::string_view text) {
    const auto found = added_.find(&font);
    if (found == added_.end())
        return; // ImGui's own font, after a failed build
    Added& added = found->second;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            continue;
        }
        unsigned c = 0;
        p += ImTextCharFromUtf8(&c, p, end);
        // U+FFFD is what ImGui reads broken text and characters past U+FFFF as: those stay boxes.
        if (inLatin1(c) || c == IM_UNICODE_CODEPOINT_INVALID ||
            font.FindGlyphNoFallback(static_cast<ImWchar>(c)) || !added.asked.insert(c).second)
            continue;
        const long cost = (static_cast<long>(added.pixels) * added.pixels + 99) / 100;
        if (spent_ + cost > budget)
            continue;
        spent_ += cost;
        added.baked.insert(c);
        charactersQueued_ = true;
    }
}

FontCache::Choice FontCache::get(const Font* family, bool bold, float pixels) {
    if (!family)
        family = Font::standard().get();
    const std::string file = family->face(bold).string();
    const float wanted = std::isfinite(pixels) ? pixels : 14.0f;
    const int size = std::clamp(static_cast<int>(std::lround(wanted)), smallest, largest);
    if (auto it = fonts_.find({file, size}); it != fonts_.end())
        return {it->second, static_cast<float>(size)};
    const long cost = static_cast<long>(size) * size;
    if (spent_ + cost <= budget && face(file) && queued_.insert({file, size}).second)
        spent_ += cost;
    // The nearest size of the same face, else the fallback.
    ImFont* best = nullptr;
    int bestGap = 0;
    for (auto it = fonts_.lower_bound({file, 0}); it != fonts_.end() && it->first.first == file; ++it) {
        int gap = std::abs(it->first.second - size);
        if (!best || gap < bestGap) {
            best = it->second;
            bestGap = gap;
        }
    }
    return {best ? best : fallback_, static_cast<float>(size)};
}

bool FontCache::bakeQueued() {
    if (queued_.empty() && !charactersQueued_)
        return false;
    // Sizes count against the budget from when they are queued; one that cannot be baked gives it back.
    for (const Key& key : queued_)
        if (!bake(key.first, key.second))
            spent_ -= static_cast<long>(key.second) * key.second;
    queued_.clear();
    for (auto& [font, added] : added_) {
        added.ranges = rangesOf(latin1, added.baked);
        added.fallbackRanges = rangesOf({}, added.baked);
    }
    charactersQueued_ = false;
    build();
    return true;
}

// ---- Painter --------------------------------------------------------------------------------------

void Painter::fill(Rect r, Color color) {
    if (color.a <= 0)
        return;
    list_.AddRectFilled({r.x, r.y}, {r.x + r.width, r.y + r.height}, toImGui(color));
}

void Painter::image(const std::shared_ptr<const Sprite>& sprite, Rect s, Rect uv, Color tint) {
    SDL_Texture* texture = renderer_.texture(sprite);
    if (!texture || tint.a <= 0)
        return;
    const ImU32 c = toImGui(tint); // ImGui's colour order is ABGR
    const std::uint32_t rgbaTint = (c & 0xFF) << 24 | (c >> 8 & 0xFF) << 16 | (c >> 16 & 0xFF) << 8 | c >> 24;
    copies_.push_back({renderer_.sdlRenderer(), texture, uv, s, rgbaTint});
    list_.AddCallback(copyImage, &copies_.back());
}

float Painter::lineHeight(const TextLook& look) {
    return fonts_.get(look.font, look.bold, look.pixels).pixels;
}

Vec2 Painter::text(Rect area, std::string_view text, const TextLook& look) {
    const FontCache::Choice choice = fonts_.get(look.font, look.bold, look.pixels);
    ImFont& font = *choice.font;
    const float size = choice.pixels;
    const float tab = tabStop * size;
    // A non-null start even for empty text: ImGui reads a null end as "up to the terminator".
    const char* const begin = text.empty() ? "" : text.data();
    const char* const end = begin + text.size();

    // Walks a line's pieces between tabs, each tab jumping to the next stop; gives each piece and its
    // offset to visit, and returns the line's width.
    auto walk = [&](const char* from, const char* to, auto&& visit) {
        float pen = 0;
        for (const char* p = from;;) {
            const char* stop = std::find(p, to, '\t');
            visit(p, stop, pen);
            pen += font.CalcTextSizeA(size, FLT_MAX, 0, p, stop).x;
            if (stop == to)
                return pen;
            pen = (std::floor(pen / tab) + 1) * tab;
            p = stop + 1;
        }
    };

    struct Line {
        const char* from;
        const char* to;
    };
    std::vector<Line> lines;
    // Lines that do not fit a sized area are not drawn (the first always is): text from the top stops
    // being split there, so a long text (a megabyte of table) costs no more a frame than what fits.
    const bool clips = area.height > 0;
    const float fits = std::ceil(area.height / size) + 1;
    const int row = static_cast<int>(look.alignment) / 3;
    for (const char* p = begin;;) {
        if (clips && row == 0 && static_cast<float>(lines.size()) >= fits)
            break;
        const char* stop = std::find(p, end, '\n');
        if (look.wordWrap && !look.showsEnd && area.width > 0) {
            const char* q = p;
            do {
                const char* cut = font.CalcWordWrapPositionA(size / font.FontSize, q, stop, area.width);
                if (cut <= q)
                    cut = nextCharacter(q, stop);
                cut = std::min(cut, stop);
                lines.push_back({q, cut});
                q = cut;
                while (q < stop && (*q == ' ' || *q == '\t'))
                    ++q;
            } while (q < stop);
        } else {
            lines.push_back({p, stop});
        }
        if (stop == end)
            break;
        p = stop + 1;
    }

    const int column = static_cast<int>(look.alignment) % 3;
    const float total = size * static_cast<float>(lines.size());
    float y = row == 0   ? area.y
              : row == 1 ? area.y + (area.height - total) / 2
                         : area.y + area.height - total;
    const ImU32 colour = toImGui(look.color);
    const bool visible = look.color.a > 0;
    Vec2 caret{area.x, y};
    for (const Line& line : lines) {
        // Past the first line, only whole lines inside the area are drawn.
        if (clips && &line != &lines.front() &&
            (y < area.y - 0.5f || y + size > area.y + area.height + 0.5f)) {
            y += size;
            continue;
        }
        fonts_.want(font, {line.from, static_cast<std::size_t>(line.to - line.from)});
        const float width = walk(line.from, line.to, [](const char*, const char*, float) {});
        const bool cut = look.showsEnd && width > area.width;
        const float x = std::floor(column == 0 && !cut   ? area.x
                                   : column == 1 && !cut ? area.x + (area.width - width) / 2
                                                         : area.x + area.width - width);
        const float top = std::floor(y);
        if (cut)
            list_.PushClipRect({area.x, area.y}, {area.x + area.width, area.y + area.height}, true);
        walk(line.from, line.to, [&](const char* p, const char* stop, float pen) {
            if (visible && stop > p)
                list_.AddText(&font, size, {x + pen, top}, colour, p, stop);
        });
        if (cut)
            list_.PopClipRect();
        caret = {x + width, top};
        y += size;
    }
    return caret;
}

} // namespace engine
