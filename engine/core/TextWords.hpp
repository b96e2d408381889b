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

// Calls handle(number, line) for each line of a file's text, numbered from 1, without its line break
// and without the byte-order mark some editors write.
template <class Handle> void forEachLine(std::string_view text, Handle handle) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    int number = 0;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        handle(++number, line);
    }
}

} // namespace engine::text
