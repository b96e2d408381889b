#pragma once

#include <cstdint>
#include <string>

// A score as every screen writes it: the whole number with "," between groups of three digits
// (1234567 reads 1,234,567), so the top bar, the stage-end panel, the level cards and the high-score
// screen agree.
std::string formatScore(std::int64_t score);
