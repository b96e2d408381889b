/*
 * Turns a whole number into text with its digits grouped in threes.
 */
#include "Scripts/ScoreText.hpp"

std::string formatScore(std::int64_t score) {
    std::string digits = std::to_string(score);
    const std::size_t first = digits.front() == '-' ? 1 : 0;
    // Working from the right keeps later positions unshifted: 1234567 gets commas at 4, then at 1.
    for (std::size_t at = digits.size(); at > first + 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}
