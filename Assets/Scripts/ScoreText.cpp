#include "Scripts/ScoreText.hpp"

#include <charconv>

std::string formatScore(std::int64_t score) {
    std::string digits = std::to_string(score);
    const std::size_t first = digits.front() == '-' ? 1 : 0;
    for (std::size_t at = digits.size(); at > first + 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

std::string formatScoreText(std::string_view text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end)
        return std::string(text);
    return formatScore(value);
}
