/*
 * Checks the text pixel-art parser through parseArt and the disk loader loadArtFile, both of which
 * return a sheet and add messages to a caller-owned error list. A valid sheet is compared pixel by
 * pixel, then a table of faulty sheets is matched against exact messages. The last two tests cover
 * a sheet with one bad sprite among good ones, and files on disk. Message wording, line numbers
 * and order are all part of what is compared, so rewording a parser message means changing the
 * expectation here too.
 */
#include "engine/art/PixelArt.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

// The top-level ppu and pivot act as defaults: run_0 inherits 8 and (0.5, 0), while run_1
// overrides both on its own sprite line.
constexpr std::string_view runFrames = R"(# two frames of a run
ppu 8
pivot 0.5 0

palette
  . transparent
  k #202020
  g #3fa34d 80
  r #ff000040

sprite run_0
  .kk.
  kggk
  krrk
sprite run_1 pivot 0 1 ppu 32
  k.
  .g
)";

// Prepends a UTF-8 byte order mark and turns each \n into \r\n, so the same sheet can be parsed as
// a Windows editor might save it.
std::string withWindowsLineEndings(std::string_view text) {
    std::string out = "\xEF\xBB\xBF";
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST(PixelArt, ReadsExactPixelsPivotAndScaleOfEveryFrame) {
    // Pixels are packed as 0xRRGGBBAA. A six-digit colour gets alpha FF, a separate alpha is
    // decimal (80 becomes 0x50), and an eight-digit colour carries its alpha in the last two hex
    // digits.
    constexpr std::uint32_t k = 0x202020FF, g = 0x3fa34d50, r = 0xff000040;
    for (const std::string& text : {std::string(runFrames), withWindowsLineEndings(runFrames)}) {
        std::vector<std::string> errors;
        ArtSheet sheet = parseArt(text, "Art/hero.art", errors);
        EXPECT_EQ(errors, std::vector<std::string>{});
        EXPECT_EQ(sheet.name, "hero");
        // ASSERT rather than EXPECT, because indexing sprites below would be out of range if
        // parsing had dropped one.
        ASSERT_EQ(sheet.sprites.size(), 2u);
        EXPECT_EQ(sheet.sprites[0].name, "run_0");

        const SpriteArt* first = sheet.find("run_0");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->image.width, 4);
        EXPECT_EQ(first->image.height, 3);
        // Rows run from the top down, left to right, and a transparent pixel is 0. With width 4,
        // at(1, 2) is index 2 * 4 + 1 = 9, the first r of the bottom row.
        EXPECT_EQ(first->image.pixels, (std::vector<std::uint32_t>{0, k, k, 0, k, g, g, k, k, r, r, k}));
        EXPECT_EQ(first->image.at(1, 2), r);
        EXPECT_EQ(first->pivot, Vec2(0.5f, 0));
        EXPECT_EQ(first->pixelsPerUnit, 8);

        const SpriteArt* second = sheet.find("run_1");
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->image.pixels, (std::vector<std::uint32_t>{k, 0, 0, g}));
        EXPECT_EQ(second->pivot, Vec2(0, 1));
        EXPECT_EQ(second->pixelsPerUnit, 32);

        EXPECT_EQ(sheet.find("run_2"), nullptr);
    }
}

struct BrokenSheet {
    std::string body; // follows a palette of '.' and 'k' on lines 1 to 3
    std::vector<std::string> errors;
    // Cases that omit this expect no sprite to survive.
    std::size_t spritesKept = 0;
};

TEST(PixelArt, BrokenSheetsReportWhatToFixAndLine) {
    const std::string palette = "palette\n  . transparent\n  k #202020\n";
    const std::vector<BrokenSheet> cases = {
        {"  x #12345\n", {"bad.art:4: bad colour \"#12345\" (expected #RRGGBB, #RRGGBBAA or transparent)"}},
        {"  x #2020zz\n", {"bad.art:4: bad colour \"#2020zz\" (expected #RRGGBB, #RRGGBBAA or transparent)"}},
        {"  x #202020 300\n", {"bad.art:4: bad alpha \"300\" (expected a whole number 0 to 255)"}},
        {"  x transparent 20\n", {"bad.art:4: \"transparent\" takes no alpha"}},
        {"  xx #202020\n", {"bad.art:4: palette key \"xx\" must be one ASCII character"}},
        {"  x\n", {"bad.art:4: a palette entry is KEY COLOUR [ALPHA], e.g. \"G #2d7a39 80\""}},
        {"  k #303030\n", {"bad.art:4: colour 'k' is already in the palette (line 3)"}},
        {"sprite box\n  kkkk\n  kkk\n  kkkkk\n",
         {"bad.art:6: row 2 of sprite \"box\" is 3 characters wide, expected 4",
          "bad.art:7: row 3 of sprite \"box\" is 5 characters wide, expected 4"}},
        {"sprite box\n  kxk\n  xyx\n",
         {"bad.art:5: colour 'x' is not in the palette", "bad.art:6: colour 'y' is not in the palette"}},
        {"sprite box\n  k\xC3\xA9\n",
         {"bad.art:5: character 0xC3 is not in the palette",
          "bad.art:5: character 0xA9 is not in the palette"}},
        {"sprite box\n  k k\n",
         {"bad.art:5: pixel row has a space in it; use a palette key such as '.' for transparent pixels"}},
        {"sprite box\n  kk\nkk\n  kk\n",
         {"bad.art:6: unknown keyword \"kk\" (expected palette, sprite, ppu or pivot; pixel rows and palette "
          "entries are indented)"}},
        {"sprite box pivot 2 0\n  k\n",
         {"bad.art:4: pivot needs two numbers from 0 to 1, e.g. \"pivot 0.5 0\""}},
        {"pivot 0.5\n", {"bad.art:4: pivot needs two numbers from 0 to 1, e.g. \"pivot 0.5 0\""}},
        {"sprite box ppu 0\n  k\n",
         {"bad.art:4: ppu needs a number of pixels per world unit above 0, e.g. \"ppu 16\""}},
        {"ppu nan\n", {"bad.art:4: ppu needs a number of pixels per world unit above 0, e.g. \"ppu 16\""}},
        {"sprite box size 2\n  k\n",
         {"bad.art:4: unknown sprite option \"size\" (expected pivot X Y or ppu N)"}},
        {"sprite\n  k\n", {"bad.art:4: a sprite needs a name: sprite NAME [pivot X Y] [ppu N]"}},
        {"sprite box\nsprite lid\n  k\n", {"bad.art:4: sprite \"box\" has no pixel rows"}, 1},
        {"sprite box\n  k\nsprite box\n  kk\n",
         {"bad.art:6: sprite \"box\" is defined twice (first on line 4)"},
         1},
        {"ppu 8\n  kk\n", {"bad.art:5: indented line outside a palette or sprite"}},
        {"palette extra\n", {"bad.art:4: unexpected \"extra\" after palette"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        ArtSheet sheet = parseArt(palette + c.body, "bad.art", errors);
        // Streaming the body identifies the failing table entry, and EXPECT lets the remaining
        // cases run.
        EXPECT_EQ(errors, c.errors) << c.body;
        EXPECT_EQ(sheet.sprites.size(), c.spritesKept) << c.body;
    }
}

TEST(PixelArt, BrokenSpriteIsLeftOutAndTheOthersKept) {
    std::vector<std::string> errors;
    ArtSheet sheet = parseArt("palette\n"
                              "  k #202020\n"
                              "sprite a\n"
                              "  kk\n"
                              "sprite b pivot 0 0\n"
                              "  kq\n"
                              "sprite c\n"
                              "  k\n",
                              "part.art", errors);
    EXPECT_EQ(errors, std::vector<std::string>{"part.art:6: colour 'q' is not in the palette"});
    ASSERT_EQ(sheet.sprites.size(), 2u);
    EXPECT_EQ(sheet.sprites[0].name, "a");
    EXPECT_EQ(sheet.sprites[1].name, "c");
    EXPECT_EQ(sheet.sprites[1].image.pixels, std::vector<std::uint32_t>{0x202020FF});
    // The broken sprite's pivot does not leak into the next one.
    EXPECT_EQ(sheet.sprites[1].pivot, Vec2(0.5f, 0.5f));
}

TEST(PixelArt, LoadsTheSandboxSheetAndReportsUnreadableFiles) {
    std::vector<std::string> errors;
    // EW_SOURCE_DIR must expand to a string literal, since it is joined to the path by literal
    // concatenation.
    ArtSheet demo = loadArtFile(EW_SOURCE_DIR "/Assets/Art/demo.art", errors);
    EXPECT_EQ(errors, std::vector<std::string>{});
    for (const char* name : {"box", "ground", "button"})
        EXPECT_NE(demo.find(name), nullptr) << name;

    ArtSheet missing = loadArtFile("/nonexistent/missing.art", errors);
    EXPECT_EQ(errors, std::vector<std::string>{"/nonexistent/missing.art: cannot read the file"});
    // The sheet is still named after the file when reading fails, so an empty name can't be used
    // to detect failure; check the errors instead.
    EXPECT_EQ(missing.name, "missing");
    EXPECT_TRUE(missing.sprites.empty());
}

} // namespace
} // namespace engine
