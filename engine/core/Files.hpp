#pragma once

#include <filesystem>

namespace engine {

// std::filesystem's queries without an error code throw on a name the system refuses (a part longer
// than 255 bytes, for one). Content and command lines may hold such names: these answer false.
inline bool fileExists(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

inline bool isRegularFile(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

} // namespace engine
