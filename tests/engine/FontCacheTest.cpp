/*
 * Checks which characters a font cache bakes into an ImGui atlas, when it rebuilds that atlas, and
 * what stands in for a character without a glyph. Each test makes its own atlas and a cache over
 * it. The calls follow one order: get a font for a size, want some text in it, then bakeQueued,
 * whose result tells whether the atlas was rebuilt. Glyph pointers are taken only after the bake
 * they belong to.
 */
#include "engine/ui/Painter.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <string>
#include <vector>

using engine::FontCache;

namespace {

// The characters of UTF-8 text, as ImGui reads them, spaces left out.
std::vector<unsigned> charactersOf(const std::string& text) {
    std::vector<unsigned> out;
    for (const char* p = text.data(); p < text.data() + text.size();) {
        unsigned c = 0;
        // The decoder returns how many bytes it read, which moves the loop on by one character.
        p += ImTextCharFromUtf8(&c, p, text.data() + text.size());
        if (c != ' ')
            out.push_back(c);
    }
    return out;
}

// The baked font of the standard face at a size.
ImFont* fontAt(FontCache& fonts, float pixels, bool bold = false) {
    // The first call queues the size and the bake makes it, so the font is taken from a second
    // call.
    fonts.get(nullptr, bold, pixels);
    fonts.bakeQueued();
    return fonts.get(nullptr, bold, pixels).font;
}

const ImFontGlyph* glyph(ImFont* font, unsigned c) {
    return font->FindGlyph(static_cast<ImWchar>(c));
}

} // namespace

TEST(FontCache, NamesInOtherScriptsGetTheirGlyphsByTheNextBake) {
    ImFontAtlas atlas;
    FontCache fonts(atlas);
    const std::vector<std::string> names{"Иван Петров", "Çağrı Şəkər", "王小明", "Γιώργος",
                                         "محمد",        "דוד",         "さくら", "김민준"};
    // The three rounds share one cache, and each must rebuild: names baked at 14 pixels still have
    // to be baked at 26.
    for (const auto& [pixels, bold] : {std::pair{14.0f, false}, {26.0f, false}, {30.0f, true}}) {
        ImFont* font = fontAt(fonts, pixels, bold);
        for (const std::string& name : names)
            fonts.want(*font, name);
        ASSERT_TRUE(fonts.bakeQueued()) << "new characters rebuild the atlas";
        const ImFontGlyph* question = glyph(font, '?');
        for (const std::string& name : names)
            for (unsigned c : charactersOf(name)) {
                SCOPED_TRACE(name + " U+" + std::to_string(c) + " at " + std::to_string(pixels));
                // FindGlyph would return the fallback glyph for a missing character. This lookup
                // returns null instead, so a gap can't pass as a glyph.
                const ImFontGlyph* drawn = font->FindGlyphNoFallback(static_cast<ImWchar>(c));
                ASSERT_NE(drawn, nullptr);
                EXPECT_NE(drawn, question);
                EXPECT_TRUE(drawn->Visible);
            }
        for (const std::string& name : names)
            fonts.want(*font, name);
        EXPECT_FALSE(fonts.bakeQueued()) << "characters baked once cost no more rebuilds";
    }
}

TEST(FontCache, Latin1AsksForNothingAndWhatNoFaceHasIsABox) {
    ImFontAtlas atlas;
    FontCache fonts(atlas);
    ImFont* font = fontAt(fonts, 20);
    fonts.want(*font, "Zoë Ågren, naïve façade ×÷");
    EXPECT_FALSE(fonts.bakeQueued()) << "Latin text never rebuilds the atlas";

    // An emoji past U+FFFF, a private-use character no face has, and broken UTF-8.
    const std::string missing = "\xF0\x9F\x98\x80 \xEE\x80\x80 \xC3";
    // The results of these two bakes are left open. Only the request after them must cost nothing.
    for (int round = 0; round < 2; ++round) {
        fonts.want(*font, missing);
        fonts.bakeQueued();
    }
    fonts.want(*font, missing);
    EXPECT_FALSE(fonts.bakeQueued()) << "a character no face has is asked for once";
    // Glyphs move when the atlas is rebuilt: look them up after the last bake.
    const ImFontGlyph* box = font->FindGlyphNoFallback(static_cast<ImWchar>(FontCache::missingGlyph));
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box, glyph(font, '?'));
    EXPECT_EQ(glyph(font, 0xE000), box);
    // ImGui's decoder turns broken bytes into this character, and also code points that don't fit
    // its character type.
    EXPECT_EQ(glyph(font, IM_UNICODE_CODEPOINT_INVALID), box) << "emoji and broken text";
    EXPECT_EQ(font->GetCharAdvance(0xE000), box->AdvanceX) << "laid out as wide as the box";
}

TEST(FontCache, AMissingFallbackFaceIsReportedOnceAndItsScriptsShowAsBoxes) {
    ImFontAtlas atlas;
    // Capturing starts before the cache is made, so a report from its constructor is caught too.
    testing::internal::CaptureStderr();
    FontCache fonts(atlas, "/nonexistent/fallback.ttf");
    ImFont* small = fontAt(fonts, 14);
    ImFont* large = fontAt(fonts, 40);
    for (ImFont* font : {small, large})
        fonts.want(*font, "王小明 Иван");
    fonts.bakeQueued();
    const std::string log = testing::internal::GetCapturedStderr();
    // Equal first and last positions mean the name isn't repeated, and the next check makes sure
    // that something was reported.
    EXPECT_EQ(log.find("fallback.ttf"), log.rfind("fallback.ttf")) << log;
    EXPECT_NE(log.find("install fonts-droid-fallback"), std::string::npos) << log;
    for (ImFont* font : {small, large}) {
        EXPECT_EQ(glyph(font, U'王'), glyph(font, FontCache::missingGlyph));
        EXPECT_NE(font->FindGlyphNoFallback(U'И'), nullptr) << "the UI face's own scripts still draw";
    }
}

TEST(FontCache, CharactersPastTheBudgetStayBoxes) {
    ImFontAtlas atlas;
    FontCache fonts(atlas);
    // The largest size makes each character cost the most, so a thousand of them overrun the
    // budget.
    ImFont* font = fontAt(fonts, FontCache::largest);
    std::string many;
    for (unsigned c = 0x4E00; c < 0x4E00 + 1000; ++c) {
        char utf8[5] = {};
        ImTextCharToUtf8(utf8, c);
        many += utf8;
    }
    fonts.want(*font, many);
    fonts.bakeQueued();
    const long squares = FontCache::largest * FontCache::largest;
    // The size itself takes one square before its extra characters are paid for. At a size of 50
    // the square would be 2500 and each further character would cost 25.
    const long left = FontCache::budget - squares;
    int baked = 0;
    for (unsigned c = 0x4E00; c < 0x4E00 + 1000; ++c)
        baked += font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
    EXPECT_EQ(baked, left / (squares / 100)) << "each character costs a hundredth of its size's square";
    EXPECT_LE(atlas.TexWidth * atlas.TexHeight, 4096 * 4096);
}
