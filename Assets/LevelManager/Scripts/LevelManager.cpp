#include "LevelManager/Scripts/LevelManager.hpp"

#include "engine/core/Log.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "engine/scene/Registry.hpp"

#include <charconv>
#include <cstdint>
#include <optional>

namespace {

// A decimal 32-bit integer, optionally signed and padded with spaces; nothing for anything else.
std::optional<int> parseDecimal(std::string_view piece) {
    while (!piece.empty() && piece.front() == ' ')
        piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ')
        piece.remove_suffix(1);
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size())
        return std::nullopt;
    return value;
}

std::vector<std::string_view> split(std::string_view text, bool keepEmpty) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        std::string_view piece = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        if (keepEmpty || !piece.empty())
            pieces.push_back(piece);
        if (comma == std::string_view::npos)
            return pieces;
        start = comma + 1;
    }
}

// True when a stored list holds a piece that is not a number (an empty piece is not damage).
bool damaged(std::string_view text) {
    for (auto piece : split(text, false))
        if (!parseDecimal(piece))
            return true;
    return false;
}

void warnDamaged(const char* key, const std::string& text) {
    engine::log::warning("the saved \"", key, "\" holds pieces that are not numbers (\"", text,
                         "\"); they count as 0 and the text is kept under \"", key, ".damaged\"");
}

} // namespace

void LevelManager::InitStars(engine::PreferenceStore& prefs) {
    const std::string text = prefs.getString(STAR_NUMBER);
    if (text.empty())
        return;
    starNumbers.clear();
    for (auto piece : split(text, false))
        starNumbers.push_back(parseDecimal(piece).value_or(0));
}

void LevelManager::InitScores(engine::PreferenceStore& prefs) {
    const std::string text = prefs.getString(SCORE_NUMBER);
    levelScores.clear();
    for (auto piece : split(text, true))
        levelScores.push_back(parseDecimal(piece).value_or(0));
    for (std::size_t i = 0; i < starNumbers.size(); ++i) {
        if (levelScores.size() <= i)
            levelScores.push_back(0);
        if (levelScores[i] == 0 && starNumbers[i] > 0)
            levelScores[i] = starNumbers[i] * 500;
    }
}

int LevelManager::getTotalStars(engine::PreferenceStore& prefs) {
    InitStars(prefs);
    std::int32_t total = 0;
    for (int s : starNumbers)
        total = static_cast<std::int32_t>(static_cast<std::uint32_t>(total) + static_cast<std::uint32_t>(s));
    return total;
}

int LevelManager::getTotalScore(engine::PreferenceStore& prefs) {
    InitScores(prefs);
    std::int32_t total = 0;
    for (int s : levelScores)
        total = static_cast<std::int32_t>(static_cast<std::uint32_t>(total) + static_cast<std::uint32_t>(s));
    return total;
}

void LevelManager::SaveLevels(engine::PreferenceStore& prefs) {
    SaveList(prefs, SUBLEVEL_UNLOCKED, {subLevelsUnlocked.begin(), subLevelsUnlocked.end()});
}

void LevelManager::MergeUnlockedLevels(engine::PreferenceStore& prefs) {
    const std::string text = prefs.getString(SUBLEVEL_UNLOCKED);
    if (text.empty())
        return;
    auto pieces = split(text, false);
    for (std::size_t i = 0; i < pieces.size() && i < subLevelsUnlocked.size(); ++i) {
        // A piece that is not a number raises nothing: what memory holds stays.
        if (auto v = parseDecimal(pieces[i]); v && *v > subLevelsUnlocked[i])
            subLevelsUnlocked[i] = *v;
    }
}

int LevelManager::StageIndex(int level, int subLevel) {
    int index = subLevel;
    for (int i = 0; i < level && i < static_cast<int>(maxSubLevels.size()); ++i)
        index += maxSubLevels[static_cast<std::size_t>(i)];
    return index;
}

std::string LevelManager::JoinNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        text += (i ? "," : "") + std::to_string(numbers[i]);
    return text;
}

void LevelManager::SaveList(engine::PreferenceStore& prefs, const char* key, const std::vector<int>& numbers) {
    const std::string old = prefs.getString(key);
    const std::string backup = std::string(key) + ".damaged";
    if (damaged(old) && !prefs.has(backup)) {
        warnDamaged(key, old);
        prefs.setString(backup, old);
    }
    prefs.setString(key, JoinNumbers(numbers));
}

void LevelManager::ResetProgressTables() {
    starNumbers.clear();
    levelScores.clear();
    subLevelsUnlocked = {1, 0, 0, 0, 0, 0, 0, 0};
    clickedLevel = 0;
}

ENGINE_REGISTER(LevelManager) {}
