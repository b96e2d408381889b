/*
 * Maps content paths to files, trying the overlays in the order they were added and then the root.
 */
#include "engine/scene/Assets.hpp"

namespace engine {

std::filesystem::path Assets::resolve(const std::string& path, std::string& error) const {
    std::filesystem::path p(path);
    if (path.empty() || p.is_absolute()) {
        error = "asset path \"" + path + "\" must be relative to the content folder";
        return {};
    }
    // Whole path parts are compared, so "Art/a..b" passes and "Art/../b" does not.
    for (auto& part : p)
        if (part == "..") {
            error = "asset path \"" + path + "\" must not leave the content folder";
            return {};
        }
    for (const auto& folder : overlays_) {
        std::error_code missing;
        if (std::filesystem::exists(folder / p, missing))
            return folder / p;
    }
    // This path may not exist, so callers must check for themselves.
    return root_ / p;
}

std::vector<std::filesystem::path> Assets::folders() const {
    std::vector<std::filesystem::path> out = overlays_;
    out.push_back(root_);
    return out;
}

} // namespace engine
