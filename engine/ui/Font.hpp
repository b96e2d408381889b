#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class Assets;

// A typeface with a regular and a bold face (TrueType files). Loaded by path "Fonts/NAME": the content
// folder's Fonts/NAME.ttf, with Fonts/NAME-Bold.ttf as its bold face when present (else the regular
// face serves both). "Fonts/DejaVuSans" falls back to the system's DejaVu Sans when the content folder
// has no such file.
struct Font {
    // "Fonts/NAME".
    std::string path;
    // The face files.
    std::filesystem::path regular;
    std::filesystem::path bold;

    // The face file for a weight.
    const std::filesystem::path& face(bool wantBold) const { return wantBold ? bold : regular; }

    // The font used when an element or style names none: the system's DejaVu Sans.
    static std::shared_ptr<const Font> standard();
    // The system face that UI text takes a glyph from when its own face lacks it: Droid Sans Fallback
    // (Chinese, Japanese and Korean; the package's "Full" face lacks Hangul).
    static const std::filesystem::path& fallbackFace();
    // The font at a path, loaded once; null with error set when its file is missing or no font.
    static std::shared_ptr<const Font> loadAsset(Assets& assets, const std::string& path, std::string& error);
};

// True when the file starts like a TrueType or OpenType font (checked before a face is handed to the
// font rasteriser, which trusts its input).
bool looksLikeFontFile(const std::filesystem::path& file);

} // namespace engine
