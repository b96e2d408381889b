/*
 * Checks that formatScore puts commas between groups of three digits.
 */
#include "Scripts/ScoreText.hpp"

#include <gtest/gtest.h>
#include <limits>

TEST(ScoreText, NumbersAreGroupedInThrees) {
    // The sign is no digit, so -999 gets no comma. The lowest value has no positive counterpart in
    // 64 bits.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {-999, "-999"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& [score, written] : cases)
        EXPECT_EQ(formatScore(score), written) << score;
}
