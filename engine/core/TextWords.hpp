#pragma once

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

// Small readers shared by the line-based content formats (pixel art, sound descriptions).
namespace engine::text {

// Spaces, tabs and the carriage return of a Windows line end.
inline bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The blank-separated words of a line.
inline std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        std::size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A whole word as a finite number; false (out untouched) for anything else, "nan" and "inf" included.
inline bool readFloat(std::string_view word, float& out) {
    float value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

} // namespace engine::text
