/*
 * Turns a "Fonts/NAME" path into a Font, which holds the paths of its face files and no glyph
 * data. loadAsset looks in the asset cache, then the content folder, then falls back to the
 * standard font for that font's own path, and caches what it found.
 */
#include "engine/ui/Font.hpp"

#include "engine/core/Files.hpp"
#include "engine/scene/Assets.hpp"

#include <array>
#include <cstring>
#include <fstream>

namespace engine {

namespace {

const std::filesystem::path systemFonts = "/usr/share/fonts/truetype/dejavu";
constexpr const char* standardName = "DejaVuSans";

} // namespace

// Compares the first four bytes with the known tags. A file that cannot be opened or is shorter
// than four bytes counts as no font.
bool looksLikeFontFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<char, 4> tag{};
    if (!in.read(tag.data(), tag.size()))
        return false;
    // The comparison is by memcmp with a fixed length because the first tag starts with a zero
    // byte, which would end a C string at once.
    for (const char* known : {"\x00\x01\x00\x00", "true", "OTTO", "typ1"})
        if (std::memcmp(tag.data(), known, 4) == 0)
            return true;
    return false;
}

std::shared_ptr<const Font> Font::standard() {
    // Built on the first call and shared by all later ones. The files are not checked here;
    // loadAsset tests the regular face before it hands this font out.
    static const auto font = [] {
        auto f = std::make_shared<Font>();
        f->path = std::string("Fonts/") + standardName;
        f->regular = systemFonts / (std::string(standardName) + ".ttf");
        f->bold = systemFonts / (std::string(standardName) + "-Bold.ttf");
        return f;
    }();
    return font;
}

const std::filesystem::path& Font::fallbackFace() {
    static const std::filesystem::path face =
        "/usr/share/fonts-droid-fallback/truetype/DroidSansFallback.ttf";
    return face;
}

std::shared_ptr<const Font> Font::loadAsset(Assets& assets, const std::string& path, std::string& error) {
    if (auto cached = assets.cached<Font>(path))
        return cached;
    const std::string prefix = "Fonts/";
    // rfind from position 0 matches only at the start of the path; the size test turns away a bare
    // "Fonts/" with no name.
    if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size()) {
        error = "font \"" + path + "\" should be written \"Fonts/NAME\"";
        return nullptr;
    }
    std::filesystem::path regular = assets.resolve(path + ".ttf", error);
    if (regular.empty())
        return nullptr;
    std::shared_ptr<const Font> font;
    if (fileExists(regular)) {
        if (!looksLikeFontFile(regular)) {
            error = "font \"" + path + "\": " + path + ".ttf is not a TrueType font";
            return nullptr;
        }
        auto f = std::make_shared<Font>();
        f->path = path;
        f->regular = regular;
        std::filesystem::path bold = assets.resolve(path + "-Bold.ttf", error);
        // A bold file that is missing or is no font is not an error: the regular face takes its
        // place.
        f->bold = fileExists(bold) && looksLikeFontFile(bold) ? bold : regular;
        // Reached only when the content folder has no such file; one that exists but is no font
        // has already failed above.
        font = f;
    } else if (path == standard()->path && looksLikeFontFile(standard()->regular)) {
        font = standard();
    } else {
        error = "no font \"" + path + "\" (looked for " + path + ".ttf)";
        return nullptr;
    }
    // Only successes are stored, so a path that failed is looked up again on the next call.
    assets.store<Font>(path, font);
    return font;
}

} // namespace engine
