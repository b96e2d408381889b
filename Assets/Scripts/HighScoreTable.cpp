/*
 * Splits a received text into rows and cells and writes them into parallel text columns. Show
 * empties the columns and the message, sends a text without a tab to the message, and otherwise
 * takes rows until the text or the room given by rowsThatFit runs out. The helpers check and
 * shorten the cells, and append ends each with a line break, which keeps the columns in step.
 */
#include "Scripts/HighScoreTable.hpp"

#include "Scripts/ScoreText.hpp"
#include "engine/core/Object.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/UiRect.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

// The next tab-separated cell of a row (empty past its end).
std::string_view nextCell(std::string_view& row) {
    // Takes one cell off the front of row: from "7", tab, "Ann" the first call returns "7" and
    // leaves "Ann", the second returns "Ann" and leaves row empty.
    const std::size_t tab = row.find('\t');
    const std::string_view cell = row.substr(0, tab);
    row = tab == std::string_view::npos ? std::string_view{} : row.substr(tab + 1);
    return cell;
}

std::optional<std::int64_t> wholeNumber(std::string_view cell) {
    std::int64_t value = 0;
    const char* end = cell.data() + cell.size();
    const auto [stop, error] = std::from_chars(cell.data(), end, value);
    // The whole cell must be used up: "12a" stops at the letter and is refused, as are an empty
    // cell and a value beyond 64 bits.
    if (cell.empty() || error != std::errc{} || stop != end)
        return std::nullopt;
    return value;
}

// A number cell as shown, or the unknown mark when it is none or too long for its column.
std::string numberCell(std::string_view cell, bool grouped, std::string_view prefix, std::size_t limit) {
    const auto value = wholeNumber(cell);
    std::string shown =
        value ? std::string(prefix) + (grouped ? formatScore(*value) : std::to_string(*value)) : "";
    // The prefix counts towards the limit: with a limit of 5, "*1234" fits, while "*12345" has 6
    // characters and becomes the unknown mark.
    return value && shown.size() <= limit ? shown : HighScoreTable::unknownCell;
}

// At most `characters` UTF-8 characters of text, never cutting one.
std::string_view firstCharacters(std::string_view text, std::size_t characters) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls
        // just before the first byte of the character after the limit.
        const bool starts = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        if (starts && seen++ == characters)
            break;
    }
    return text.substr(0, at);
}

void append(engine::Ref<engine::Text>& column, std::string_view cell) {
    if (column)
        column->text.append(cell).append("\n");
}

} // namespace

std::size_t HighScoreTable::rowsThatFit() const {
    const auto* rect = nameColumn ? nameColumn->object().get<engine::UiRect>() : nullptr;
    if (!rect || nameColumn->fontSize <= 0)
        return 0;
    // A height of 300 at font size 24 gives 12.5, so 12 rows; the clamp to 0 keeps a negative
    // height out of the cast to an unsigned type.
    return static_cast<std::size_t>(std::max(0.0f, std::floor(rect->sizeDelta.y / nameColumn->fontSize)));
}

void HighScoreTable::Show(std::string_view text) {
    for (auto* column : {&rankColumn, &nameColumn, &starsColumn, &scoreColumn, &message})
        if (*column)
            (*column)->text.clear();
    if (text.find('\t') == std::string_view::npos) {
        if (message)
            message->text = text;
        return;
    }
    std::size_t rows = rowsThatFit();
    while (rows > 0 && !text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view row = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Blank lines are passed over without using up a row of the panel.
        if (row.find_first_not_of(" \r") == std::string_view::npos)
            continue;
        // Each call takes its cell off row, so the order here must stay the order of the cells in
        // the text.
        const std::string_view rank = nextCell(row), name = nextCell(row), stars = nextCell(row),
                               score = nextCell(row);
        const bool mine = nextCell(row) == "*";
        append(rankColumn, numberCell(rank, false, mine ? "*" : "", rankCharacters));
        append(nameColumn, firstCharacters(name, nameCharacters));
        append(starsColumn, numberCell(stars, false, "", starsCharacters));
        append(scoreColumn, numberCell(score, true, "", scoreCharacters));
        --rows;
    }
}

ENGINE_REGISTER(HighScoreTable) {
    t.field("rankColumn", &HighScoreTable::rankColumn);
    t.field("nameColumn", &HighScoreTable::nameColumn);
    t.field("starsColumn", &HighScoreTable::starsColumn);
    t.field("scoreColumn", &HighScoreTable::scoreColumn);
    t.field("message", &HighScoreTable::message);
}
