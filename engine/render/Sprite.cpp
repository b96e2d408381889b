/*
 * Loads sprites out of text art sheets and shares them through the Assets cache. loadAsset looks
 * for the full path first, then has loadSheet parse the sheet and store its sprites, and looks
 * again to learn whether the requested name was among them. The parsed sheet is cached as well,
 * under the file path, so a sheet with faults is not parsed again for each missing name. A sheet
 * that cannot be found or opened is not cached, so the next request tries it again.
 */
#include "engine/render/Sprite.hpp"

#include "engine/art/PixelArt.hpp"
#include "engine/core/Log.hpp"
#include "engine/scene/Assets.hpp"

#include <fstream>
#include <sstream>

namespace engine {

namespace {

// What reading one art file left behind: its sprites are cached separately, by full path.
struct LoadedSheet {
    std::vector<std::string> errors;
};

// Reads and parses a sheet once, caching every sprite it holds under "FILE#NAME".
std::shared_ptr<const LoadedSheet> loadSheet(Assets& assets, const std::string& file, std::string& error) {
    // A cached sheet means its sprites are cached too, because the sheet is stored last, after the
    // loop over them.
    if (auto cached = assets.cached<LoadedSheet>(file))
        return cached;
    const std::filesystem::path resolved = assets.resolve(file, error);
    if (resolved.empty())
        return nullptr;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(resolved, ec)) {
        error = file + ": no such art file";
        return nullptr;
    }
    std::ifstream in(resolved, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        error = file + ": cannot read the file";
        return nullptr;
    }
    auto sheet = std::make_shared<LoadedSheet>();
    ArtSheet art = parseArt(text.str(), file, sheet->errors);
    for (const auto& e : sheet->errors)
        log::warning(e);
    for (SpriteArt& s : art.sprites) {
        auto sprite = std::make_shared<Sprite>();
        sprite->path = file + "#" + s.name;
        sprite->width = s.image.width;
        sprite->height = s.image.height;
        sprite->pixels = std::move(s.image.pixels);
        sprite->pivot = s.pivot;
        sprite->pixelsPerUnit = s.pixelsPerUnit;
        // The key is copied out because the next call moves sprite away, and arguments have no
        // fixed order of evaluation.
        const std::string key = sprite->path;
        assets.store<Sprite>(key, std::shared_ptr<const Sprite>(std::move(sprite)));
    }
    assets.store<LoadedSheet>(file, std::shared_ptr<const LoadedSheet>(sheet));
    return sheet;
}

} // namespace

std::shared_ptr<const Sprite> Sprite::loadAsset(Assets& assets, const std::string& path, std::string& error) {
    if (auto cached = assets.cached<Sprite>(path))
        return cached;
    const auto hash = path.find('#');
    // In "Art/demo.art#box" the mark is at 12, so the file is the first 12 characters and the name
    // is "box". "#box" and "Art/demo.art#" are refused.
    if (hash == std::string::npos || hash == 0 || hash + 1 == path.size()) {
        error = "sprite path \"" + path + "\" must name a sheet and a sprite: Art/SHEET.art#NAME";
        return nullptr;
    }
    const std::string file = path.substr(0, hash);
    auto sheet = loadSheet(assets, file, error);
    if (!sheet)
        return nullptr;
    if (auto sprite = assets.cached<Sprite>(path))
        return sprite;
    // With three faults in the sheet the message ends in the first one "and 2 more)".
    error = "no sprite \"" + path.substr(hash + 1) + "\" in " + file;
    // A sprite with a fault in its text is left out of the sheet: say why it may be missing.
    if (!sheet->errors.empty())
        error +=
            " (the sheet has errors: " + sheet->errors.front() +
            (sheet->errors.size() > 1 ? " and " + std::to_string(sheet->errors.size() - 1) + " more)" : ")");
    return nullptr;
}

} // namespace engine
