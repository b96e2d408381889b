#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Script.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {
class Text;
}

// Lays the high-score service's table out in fixed columns on the high-score screen. The service sends
// rows of tab-separated cells (rank, name, stars, score, and "*" on this device's row); each column is
// its own text of a fixed width, so the columns line up whatever the names hold. A text with no tab
// (the failure or refusal message) is shown whole across the panel instead.
//
// Only the rows that fit the columns are kept, and every cell is cut to what its column holds, so a
// large or garbled reply neither spills out of the panel nor costs later frames anything.
class HighScoreTable : public engine::Script {
public:
    engine::Ref<engine::Text> rankColumn;
    engine::Ref<engine::Text> nameColumn;
    engine::Ref<engine::Text> starsColumn;
    engine::Ref<engine::Text> scoreColumn;
    // Shows a text that is no table.
    engine::Ref<engine::Text> message;

    // The most characters of a name shown (the name field allows as many); the name column is as wide
    // as this many of the font's widest letters.
    static constexpr std::size_t nameCharacters = 16;
    // The most characters of a number in the rank, stars and score columns ("*" and the digit groups
    // included); a cell that is no whole number or longer than this shows unknownCell.
    static constexpr std::size_t rankCharacters = 5, starsCharacters = 4, scoreCharacters = 13;
    static constexpr const char* unknownCell = "?";

    // Shows a table or message text as received.
    void Show(std::string_view text);
    // The rows the columns have room for: the name column's fixed height (its sizeDelta) in lines.
    std::size_t rowsThatFit() const;
};
