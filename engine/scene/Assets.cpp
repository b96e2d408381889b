#include "engine/scene/Assets.hpp"

namespace engine {

std::filesystem::path Assets::resolve(const std::string& path, std::string& error) const {
    std::filesystem::path p(path);
    if (path.empty() || p.is_absolute()) {
        error = "asset path \"" + path + "\" must be relative to the content folder";
        return {};
    }
    for (auto& part : p)
        if (part == "..") {
            error = "asset path \"" + path + "\" must not leave the content folder";
            return {};
        }
    return root_ / p;
}

} // namespace engine
