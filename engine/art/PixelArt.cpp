/*
 * Turns a line-based text description of sprites into images of packed 32-bit colours, gathering
 * problems as messages and reading on after them. Unindented lines open a block or set defaults;
 * indented lines are palette entries or pixel rows, depending on the open block. Rows are held
 * until the next recognised keyword or the end of the text closes the sprite, which is then
 * translated through the palette and added to the sheet. Palette entries must therefore stand
 * before the rows that use them, and defaults before the sprites they apply to. A sprite with an
 * error is left out while the others are kept.
 */
#include "engine/art/PixelArt.hpp"

#include "engine/core/FileErrors.hpp"
#include "engine/core/TextWords.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <span>
#include <sstream>

namespace engine {

// The result points into the sheet's own list, so it is good only while that list is neither
// changed nor destroyed.
const SpriteArt* ArtSheet::find(std::string_view spriteName) const {
    for (const auto& sprite : sprites)
        if (sprite.name == spriteName)
            return &sprite;
    return nullptr;
}

namespace {

using text::isBlank;
using text::readFloat;
using text::splitWords;

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Hex digits only, exactly as many as the colour needs.
bool readHex(std::string_view digits, std::uint32_t& out) {
    // Built up separately so that out stays untouched when a digit is bad. The caller checks the
    // length; eight digits just fill the 32 bits.
    std::uint32_t value = 0;
    for (char c : digits) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            return false;
        // Each digit shifts the earlier ones up four bits: "2d" gives 2, then 2 * 16 + 13 = 45.
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    out = value;
    return true;
}

// A palette key or pixel character as a level author would write it in a message.
std::string describeKey(unsigned char c) {
    // Printable characters other than the space are shown as they are; the rest would be invisible
    // or garbled in a message, so they appear as a hex code.
    if (c > 32 && c < 127)
        return std::string("colour '") + static_cast<char>(c) + "'";
    std::ostringstream out;
    out << "character 0x" << std::hex << std::uppercase << static_cast<int>(c);
    return out.str();
}

// Good for one parse, because the sheet is moved out at the end. It keeps a reference to the file
// name and, while parsing, views into the text, so both must outlive it.
class ArtParser {
public:
    ArtParser(const std::string& fileName, std::vector<std::string>& errors)
        : fileName_(fileName), errors_(errors, fileName) {}

    ArtSheet parse(std::string_view text) {
        sheet_.name = std::filesystem::path(fileName_).stem().string();
        text::forEachLine(text, [&](int number, std::string_view raw) {
            auto content = trim(raw);
            // This test comes before the indent test, so '#' comments work at any indent. It also
            // means '#' can neither be defined as a palette key nor begin a pixel row.
            if (content.empty() || content.front() == '#')
                return;
            // The indent is judged on the raw line, as trimming has removed it from content. raw
            // is not empty here, since content is not.
            if (isBlank(raw.front()))
                indentedLine(number, content);
            else
                keywordLine(number, content);
        });
        // No keyword follows the last sprite, so it has to be closed here or it would be lost.
        finishSprite();
        return std::move(sheet_);
    }

private:
    enum class Block { none, palette, sprite };

    // A sprite whose rows are still being read; broken sprites are checked to the end but not kept.
    struct PendingSprite {
        SpriteArt art;
        int line = 0;
        std::vector<std::string_view> rows;
        // Has 256 entries, twice the palette's, because a row may hold any byte value, including
        // those no palette key can have.
        std::array<bool, 256> reported{};
        bool broken = false;
    };

    void error(int line, const std::string& message) {
        errors_.add(fileName_ + ":" + std::to_string(line) + ": " + message);
    }

    void keywordLine(int line, std::string_view content) {
        auto words = splitWords(content);
        auto keyword = words.front();
        if (keyword == "palette") {
            // Must run before block_ changes: finishSprite does nothing unless the block is still
            // a sprite. The palette is not cleared, so a second palette block adds to the first.
            finishSprite();
            block_ = Block::palette;
            if (words.size() > 1)
                error(line, "unexpected \"" + std::string(words[1]) + "\" after palette");
        } else if (keyword == "sprite") {
            finishSprite();
            beginSprite(line, words);
        } else if (keyword == "ppu" || keyword == "pivot") {
            finishSprite();
            block_ = Block::none;
            std::span<const std::string_view> values(words.begin() + 1, words.end());
            if (keyword == "ppu")
                readPpu(line, values, defaultPpu_);
            else
                readPivot(line, values, defaultPivot_);
        } else {
            error(line, "unknown keyword \"" + std::string(keyword) +
                            "\" (expected palette, sprite, ppu or pivot; pixel rows and palette "
                            "entries are indented)");
            // A row that lost its indent would leave the sprite a row short.
            if (block_ == Block::sprite)
                sprite_.broken = true;
        }
    }

    void indentedLine(int line, std::string_view content) {
        if (block_ == Block::palette)
            paletteEntry(line, content);
        else if (block_ == Block::sprite)
            pixelRow(line, content);
        else
            error(line, "indented line outside a palette or sprite");
    }

    void paletteEntry(int line, std::string_view content) {
        auto words = splitWords(content);
        if (words.size() < 2 || words.size() > 3) {
            error(line, "a palette entry is KEY COLOUR [ALPHA], e.g. \"G #2d7a39 80\"");
            return;
        }
        // Limiting keys to 126 keeps the index inside the 128-entry palette arrays.
        if (words[0].size() != 1 || static_cast<unsigned char>(words[0][0]) > 126) {
            error(line, "palette key \"" + std::string(words[0]) + "\" must be one ASCII character");
            return;
        }
        auto key = static_cast<unsigned char>(words[0][0]);
        // Colours are packed as 0xRRGGBBAA, so "transparent" is simply this starting zero.
        std::uint32_t colour = 0;
        auto name = words[1];
        if (name == "transparent") {
            if (words.size() == 3) {
                error(line, "\"transparent\" takes no alpha");
                return;
            }
        } else if (name.size() == 7 && name[0] == '#' && readHex(name.substr(1), colour)) {
            // Six digits carry no alpha, so an opaque one is appended: #2d7a39 becomes 0x2d7a39ff.
            colour = colour << 8 | 0xFFu;
        } else if (!(name.size() == 9 && name[0] == '#' && readHex(name.substr(1), colour))) {
            error(line,
                  "bad colour \"" + std::string(name) + "\" (expected #RRGGBB, #RRGGBBAA or transparent)");
            return;
        }
        if (words.size() == 3) {
            float alpha = 0;
            // The floor comparison rejects fractions, and NaN too, because NaN is unequal to
            // itself.
            if (!readFloat(words[2], alpha) || alpha < 0 || alpha > 255 || alpha != std::floor(alpha)) {
                error(line, "bad alpha \"" + std::string(words[2]) + "\" (expected a whole number 0 to 255)");
                return;
            }
            // Replaces the low byte, even one given by #RRGGBBAA. "G #2d7a39 80" ends as
            // 0x2d7a3950, since decimal 80 is hex 50.
            colour = (colour & 0xFFFFFF00u) | static_cast<std::uint32_t>(alpha);
        }
        // The first definition stays. Because an entry never changes once set, the colours checked
        // while a row is read still hold when the sprite is finished.
        if (paletteLine_[key] != 0) {
            error(line, describeKey(key) + " is already in the palette (line " +
                            std::to_string(paletteLine_[key]) + ")");
            return;
        }
        palette_[key] = colour;
        paletteLine_[key] = line;
    }

    void beginSprite(int line, const std::vector<std::string_view>& words) {
        // Set before the name is checked, so the rows below a faulty sprite line are still read as
        // rows instead of each being reported as outside a block.
        block_ = Block::sprite;
        sprite_ = PendingSprite{};
        sprite_.line = line;
        // The defaults are copied now; a later ppu or pivot line does not alter this sprite.
        sprite_.art.pivot = defaultPivot_;
        sprite_.art.pixelsPerUnit = defaultPpu_;
        if (words.size() < 2) {
            error(line, "a sprite needs a name: sprite NAME [pivot X Y] [ppu N]");
            sprite_.broken = true;
            return;
        }
        sprite_.art.name = std::string(words[1]);
        // On a duplicate, emplace leaves the old entry alone, so first gives the line of the
        // earlier sprite. A name counts as taken even if that earlier sprite turns out broken.
        auto [first, added] = spriteLines_.emplace(sprite_.art.name, line);
        if (!added) {
            error(line, "sprite \"" + sprite_.art.name + "\" is defined twice (first on line " +
                            std::to_string(first->second) + ")");
            sprite_.broken = true;
        }
        // The values of the option at `at`: up to `count` words after it.
        auto option = [&](std::size_t at, std::size_t count) {
            // The count is clipped to the words left. For "sprite hero pivot 0.5" the span holds
            // one word, which readPivot then refuses.
            return std::span<const std::string_view>(words.data() + at + 1,
                                                     std::min(count, words.size() - at - 1));
        };
        std::size_t i = 2;
        while (i < words.size()) {
            if (words[i] == "pivot") {
                sprite_.broken |= !readPivot(line, option(i, 2), sprite_.art.pivot);
                // Steps past the option and its two values even if they were bad, so they are not
                // reported again as unknown options. i may pass the end, which just ends the loop.
                i += 3;
            } else if (words[i] == "ppu") {
                sprite_.broken |= !readPpu(line, option(i, 1), sprite_.art.pixelsPerUnit);
                i += 2;
            } else {
                error(line, "unknown sprite option \"" + std::string(words[i]) +
                                "\" (expected pivot X Y or ppu N)");
                sprite_.broken = true;
                // Without knowing how many values the unknown option takes, the remaining words
                // cannot be paired up, so reading stops.
                return;
            }
        }
    }

    // Reads "X Y" from exactly two words; reports and returns false otherwise.
    bool readPivot(int line, std::span<const std::string_view> values, Vec2& out) {
        // Filled in apart from out, so a half-read pivot never replaces the current one.
        Vec2 pivot;
        if (values.size() != 2 || !readFloat(values[0], pivot.x) || !readFloat(values[1], pivot.y) ||
            pivot.x < 0 || pivot.x > 1 || pivot.y < 0 || pivot.y > 1) {
            error(line, "pivot needs two numbers from 0 to 1, e.g. \"pivot 0.5 0\"");
            return false;
        }
        out = pivot;
        return true;
    }

    // Reads pixels per unit from exactly one word; reports and returns false otherwise.
    bool readPpu(int line, std::span<const std::string_view> values, float& out) {
        float ppu = 0;
        if (values.size() != 1 || !readFloat(values[0], ppu) || ppu <= 0) {
            error(line, "ppu needs a number of pixels per world unit above 0, e.g. \"ppu 16\"");
            return false;
        }
        out = ppu;
        return true;
    }

    void pixelRow(int line, std::string_view row) {
        auto& sprite = sprite_;
        // Stored before the checks, so the first row sets the expected width and row numbers in
        // messages count from 1, broken rows included.
        sprite.rows.push_back(row);
        auto rowNumber = sprite.rows.size();
        // The ends are already trimmed, so a blank found here lies inside the row.
        if (row.find_first_of(" \t") != std::string_view::npos) {
            error(line, "pixel row has a space in it; use a palette key such as '.' for transparent pixels");
            sprite.broken = true;
            return;
        }
        if (row.size() != sprite.rows.front().size()) {
            error(line, "row " + std::to_string(rowNumber) + " of sprite \"" + sprite.art.name + "\" is " +
                            std::to_string(row.size()) + " characters wide, expected " +
                            std::to_string(sprite.rows.front().size()));
            sprite.broken = true;
        }
        for (char c : row) {
            auto key = static_cast<unsigned char>(c);
            // The range test must come first: it stops bytes above 127 from indexing the 128-entry
            // table. reported limits the message to one per character per sprite.
            if ((key > 127 || paletteLine_[key] == 0) && !sprite.reported[key]) {
                error(line, describeKey(key) + " is not in the palette");
                sprite.reported[key] = true;
                sprite.broken = true;
            }
        }
    }

    void finishSprite() {
        if (block_ != Block::sprite)
            return;
        // Closing the block makes a repeated call harmless and turns stray indented lines after it
        // into errors.
        block_ = Block::none;
        auto& sprite = sprite_;
        // A nameless sprite already had its error in beginSprite, so it gets no second one here.
        if (sprite.rows.empty() && !sprite.art.name.empty()) {
            error(sprite.line, "sprite \"" + sprite.art.name + "\" has no pixel rows");
            sprite.broken = true;
        }
        // Past this point there is at least one row, the rows are equally wide and each character
        // has a palette entry, so the lookups below need no checks.
        if (sprite.broken)
            return;
        Image& image = sprite.art.image;
        image.width = static_cast<int>(sprite.rows.front().size());
        image.height = static_cast<int>(sprite.rows.size());
        // The cast makes the product std::size_t, where two large int sides could overflow.
        image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
        // Pixels run left to right with the first text row first; in a sprite 3 wide, the second
        // row starts at index 3.
        for (auto row : sprite.rows)
            for (char c : row)
                image.pixels.push_back(palette_[static_cast<unsigned char>(c)]);
        sheet_.sprites.push_back(std::move(sprite.art));
    }

    const std::string& fileName_;
    FileErrors errors_;
    ArtSheet sheet_;
    Block block_ = Block::none;
    std::array<std::uint32_t, 128> palette_{};
    // The line each palette key was defined on; 0 for keys not in the palette.
    std::array<int, 128> paletteLine_{};
    Vec2 defaultPivot_{0.5f, 0.5f};
    float defaultPpu_ = 16;
    PendingSprite sprite_;
    std::map<std::string, int> spriteLines_;
};

} // namespace

ArtSheet parseArt(std::string_view text, const std::string& fileName, std::vector<std::string>& errors) {
    return ArtParser(fileName, errors).parse(text);
}

ArtSheet loadArtFile(const std::filesystem::path& path, std::vector<std::string>& errors) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // Tests the file, not the string stream: an empty file sets the failure bit on text only, and
    // so still parses, to a sheet without sprites.
    if (!file) {
        errors.push_back(path.string() + ": cannot read the file");
        ArtSheet empty;
        // Named from the file's stem just as parse does, so the caller gets a named sheet either
        // way.
        empty.name = path.stem().string();
        return empty;
    }
    return parseArt(text.str(), path.string(), errors);
}

} // namespace engine
