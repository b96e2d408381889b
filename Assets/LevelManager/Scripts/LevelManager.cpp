/*
 * Keeps the player's progress tables and draws the level select from them. Stars, scores and
 * unlocked counts are stored as comma-separated lists and held in static tables that GamePlay
 * reads and writes too. On the screen side, onFrame() turns swipes and menu keys into a slide,
 * while onGui() draws the world strip or the sublevel pages at the current offset and acts on
 * clicks; currentChoose decides which of the two both hooks serve. InitStars() has to run before
 * InitScores(), which fills missing scores from the star table.
 */
#include "LevelManager/Scripts/LevelManager.hpp"

#include "Scripts/Ads/AdControllerAppo.hpp"
#include "Scripts/ScoreText.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Font.hpp"
#include "engine/ui/Gui.hpp"
#include "engine/ui/GuiSkin.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace {

// A decimal 32-bit integer, optionally signed and padded with spaces; nothing for anything else.
std::optional<int> parseDecimal(std::string_view piece) {
    while (!piece.empty() && piece.front() == ' ')
        piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ')
        piece.remove_suffix(1);
    // from_chars() accepts a minus but no plus, so a plus is removed here.
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The whole piece has to be used up: "12x" is refused, as is a number that does not fit an
    // int.
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size())
        return std::nullopt;
    return value;
}

// The pieces are views into text, so the string behind it has to outlive them. "3,,5" gives three
// pieces with keepEmpty and two without; an empty text gives one empty piece with it and none
// without.
std::vector<std::string_view> split(std::string_view text, bool keepEmpty) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        std::string_view piece =
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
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

} // namespace

void LevelManager::InitStars(engine::PreferenceStore& prefs) {
    // With nothing stored, the stars in memory stay, whereas InitScores() clears its table.
    const std::string text = prefs.getAsText(STAR_NUMBER);
    if (text.empty())
        return;
    starNumbers.clear();
    // A piece that is not a number counts as 0 so that later stages keep their places: "3,x,2"
    // gives 3, 0, 2.
    for (auto piece : split(text, false))
        starNumbers.push_back(parseDecimal(piece).value_or(0));
}

void LevelManager::InitScores(engine::PreferenceStore& prefs) {
    const std::string text = prefs.getAsText(SCORE_NUMBER);
    levelScores.clear();
    // Empty pieces are kept as 0, so each score stays at its stage's index. An empty store gives a
    // single 0.
    for (auto piece : split(text, true))
        levelScores.push_back(parseDecimal(piece).value_or(0));
    // Stages with stars but no score get 500 points a star, the rate at which GamePlay awards
    // them: 2 stars give 1000. starNumbers must be loaded by now.
    for (std::size_t i = 0; i < starNumbers.size(); ++i) {
        if (levelScores.size() <= i)
            levelScores.push_back(0);
        // An edited store may hold any star count: the points it gives stop at the largest int.
        if (levelScores[i] == 0 && starNumbers[i] > 0)
            levelScores[i] = starNumbers[i] > INT32_MAX / 500 ? INT32_MAX : starNumbers[i] * 500;
    }
}

int LevelManager::getTotalStars(engine::PreferenceStore& prefs) {
    InitStars(prefs);
    std::int32_t total = 0;
    // Added as unsigned, since stored values can be large and signed overflow is undefined; the
    // sum wraps instead.
    for (int s : starNumbers)
        total = static_cast<std::int32_t>(static_cast<std::uint32_t>(total) + static_cast<std::uint32_t>(s));
    return total;
}

int LevelManager::getTotalScore(engine::PreferenceStore& prefs) {
    // Reloads levelScores as a side effect, which GamePlay::GetLevelTopScore() uses.
    InitScores(prefs);
    std::int32_t total = 0;
    for (int s : levelScores)
        total = static_cast<std::int32_t>(static_cast<std::uint32_t>(total) + static_cast<std::uint32_t>(s));
    return total;
}

// Writes memory as it stands. Callers merge the stored counts first, or a save could lower them.
void LevelManager::SaveLevels(engine::PreferenceStore& prefs) {
    SaveList(prefs, SUBLEVEL_UNLOCKED, {subLevelsUnlocked.begin(), subLevelsUnlocked.end()});
}

void LevelManager::MergeUnlockedLevels(engine::PreferenceStore& prefs) {
    const std::string text = prefs.getAsText(SUBLEVEL_UNLOCKED);
    if (text.empty())
        return;
    auto pieces = split(text, false);
    // Counts only rise: memory 1, 0 and stored "3,1" give 3, 1. Stored pieces beyond the table are
    // ignored.
    for (std::size_t i = 0; i < pieces.size() && i < subLevelsUnlocked.size(); ++i) {
        // A piece that is not a number raises nothing: what memory holds stays.
        if (auto v = parseDecimal(pieces[i]); v && *v > subLevelsUnlocked[i])
            subLevelsUnlocked[i] = *v;
    }
}

// Adds up the sublevels of the levels before this one: if the first two had 4 each, level 2 with
// subLevel 1 would be 9. The stored lists use this index, so changing an entry of maxSubLevels
// shifts the saved results of later levels.
int LevelManager::StageIndex(int level, int subLevel) {
    int index = subLevel;
    for (int i = 0; i < level && i < static_cast<int>(maxSubLevels.size()); ++i)
        index += maxSubLevels[static_cast<std::size_t>(i)];
    return index;
}

std::string LevelManager::JoinNumbers(const std::vector<int>& numbers) {
    std::string text;
    // An empty list gives an empty text, which InitStars() reads as nothing stored.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        text += (i ? "," : "") + std::to_string(numbers[i]);
    return text;
}

void LevelManager::SaveList(engine::PreferenceStore& prefs, const char* key,
                            const std::vector<int>& numbers) {
    // The old text is read and, if damaged, handed over before setString() replaces it; afterwards
    // it would be lost.
    const std::string old = prefs.getAsText(key);
    if (damaged(old))
        prefs.keepDamaged(key, old, "holds pieces that are not numbers, which count as 0");
    prefs.setString(key, JoinNumbers(numbers));
}

// Resets memory only. The store is untouched, so the next load or merge brings stored progress
// back. The first level starts with one open stage.
void LevelManager::ResetProgressTables() {
    starNumbers.clear();
    levelScores.clear();
    subLevelsUnlocked = {1, 0, 0, 0, 0, 0, 0, 0};
    clickedLevel = 0;
}

// ---- The level select screen -----------------------------------------------------------------------

namespace {

using Picture = LevelManager::Picture;

// An entry of a picture list of the scene data; a missing one is null and draws nothing.
const Picture& pictureAt(const std::vector<Picture>& list, int index) {
    // Static, because the function returns a reference that has to stay valid after the call.
    static const Picture none;
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)]
                                                                       : none;
}

constexpr engine::Color black{0, 0, 0, 1};
constexpr engine::Color white{1, 1, 1, 1};
constexpr engine::Color red{1, 0, 0, 1};

} // namespace

LevelManager::LevelIconRects LevelManager::LevelIconLayout(float currentLeft, float iconWidth, int H,
                                                           int level) {
    const float a = iconWidth;
    float x = currentLeft;
    // Icons stand 1.7 widths apart, and the step to the first icon of a page is 2 widths: at width
    // 100 that is 170 and 200. levelSlideWidths is counted in the same icon widths and has to fit
    // these steps, or a slide would not stop at a page's first icon.
    for (int i = 1; i <= level; ++i)
        x += i % iconsPerPage == 0 ? 2 * a : 1.7f * a;
    // The icon fills the middle half of the height: for H 720, b is 360, y is 180, and e is 360,
    // the middle of the screen.
    const float b = static_cast<float>(H / 2);
    const float y = b - b * 0.5f;
    const float d = a * 0.5f;
    const float e = b * 0.5f + y;
    // The card art is twice as high as wide and drawn fitted into the icon's rectangle; its plate
    // spans rows 31 to 45 of 64.
    const float cardHeight = std::min(b, 2 * a), cardWidth = cardHeight / 2;
    // Centres the card in the icon: an icon 100 wide and 360 high holds a card of 100 by 200 that
    // starts 80 below the icon's top. The count's place and font size follow the card, so the text
    // stays on the plate at other screen shapes.
    const float cardLeft = x + (a - cardWidth) / 2, cardTop = y + (b - cardHeight) / 2;
    const engine::Rect count{cardLeft + cardWidth * 0.08f, cardTop + cardHeight * 37 / 64, cardWidth * 0.42f,
                             cardHeight * 7 / 64};
    return {{x, y, a, b},
            {x + d * 0.5f, e + d / 1.5f, d, d},
            count,
            std::max(8, static_cast<int>(cardHeight / 18)),
            {x + d, e, a, b},
            {x + d - 2, e + 2, a, b}};
}

namespace {

float pageButtonSide(int W) {
    // Grows with the screen up to 60: width 1000 gives 40, and from 1500 on it stays at 60.
    return std::min(60.0f, static_cast<float>(W) / 25);
}

} // namespace

engine::Rect LevelManager::LevelBackButtonRect(int H) {
    return {2, 2, H * 0.15f, H * 0.15f};
}

engine::Rect LevelManager::PreviousPageButtonRect(int W, int H) {
    const float side = pageButtonSide(W);
    return {0, static_cast<float>(H / 2) - side / 2, side, side};
}

engine::Rect LevelManager::NextPageButtonRect(int W, int H) {
    const float side = pageButtonSide(W);
    return {static_cast<float>(W) - side, static_cast<float>(H / 2) - side / 2, side, side};
}

int LevelManager::LabelFontSize(int W, int perMille) {
    // Font sizes follow the screen width and are cut to whole numbers: 30 per mille of 1280 is
    // 38.4, so 38.
    return static_cast<int>(static_cast<float>(W) * static_cast<float>(perMille) / 1000);
}

LevelManager::SubLevelGrid LevelManager::SubLevelGridFor(int W, int H, int perRow, int rowsPerPage) {
    // The width alone sets the tile size; the gaps share what is left, one more than there are
    // tiles. For 1280 by 720 with 6 a row and 3 rows, the tile is 1280 / 8 = 160, dX is 320 / 7,
    // about 45.7, and dY is 240 / 4 = 60.
    const float c = static_cast<float>(W) / (static_cast<float>(perRow) * 1.25f + 0.5f);
    return {c, (static_cast<float>(W) - c * static_cast<float>(perRow)) / static_cast<float>(perRow + 1),
            (static_cast<float>(H) - c * static_cast<float>(rowsPerPage)) /
                static_cast<float>(rowsPerPage + 1)};
}

LevelManager::SubLevelTileRects LevelManager::SubLevelTileLayout(const SubLevelGrid& grid, float pageLeft,
                                                                 int column, int row) {
    const float c = grid.tile;
    // The left margin is already part of pageLeft, while the top margin is one dY. With tile 160
    // and dX 45.7, column 2 starts about 411 right of pageLeft.
    const float x = pageLeft + (c + grid.dX) * static_cast<float>(column);
    const float y = grid.dY + (c + grid.dY) * static_cast<float>(row);
    const float s = c / 5;
    const float starY = c + (y - 25) - c / 3.5f;
    SubLevelTileRects r{{x, y, c, c}, {x + 28, y + 2, c, c}, {x + 30, y + 4, c, c}, {}, {}};
    // Three stars half a star apart, centred in the tile: for tile 160 a star is 32 wide and they
    // start at 16, 64 and 112, leaving 16 free on either side.
    for (int l = 0; l < 3; ++l)
        r.stars[static_cast<std::size_t>(l)] = {x - s + 1.5f * s * static_cast<float>(l + 1), starY, s, s};
    r.score = {x + c * 0.25f, c + (y + 5) - c / 3.5f, s, s};
    return r;
}

engine::Rect LevelManager::PageDotRect(int W, int H, float tile, int pageCount, int page) {
    // Dots stand 30 apart around the middle of the screen: for width 1280 and 3 pages they start
    // at 610, 640 and 670.
    const float dotsLeft = static_cast<float>(W / 2) - static_cast<float>(pageCount / 2) * 20 * 1.5f;
    return {dotsLeft + static_cast<float>(page) * 20 * 1.5f, static_cast<float>(H) - tile * 0.5f, 20, 20};
}

engine::Rect LevelManager::SubLevelBackButtonRect(int H) {
    return {2, H * 0.7f, H * 0.15f, H * 0.15f};
}

void LevelManager::onFirstFrame() {
    if (auto* prefs = world().service<engine::PreferenceStore>()) {
        MergeUnlockedLevels(*prefs);
        // Stars before scores, because InitScores() completes the scores from starNumbers.
        InitStars(*prefs);
        InitScores(*prefs);
    }
    currentChoose = ChooseLevel::Level;
    // LayOutLevelStrip() reads maxLevel and curPage, so both are set before it runs.
    maxLevel = static_cast<int>(maxSubLevels.size());
    curPage = 1;
    LayOutLevelStrip();
    // The first stage's interstitial starts loading now, so it is ready when that stage ends.
    if (auto* ads = world().find<AdControllerAppo>())
        ads->initializeInterstitial();
    CheckPictures();
}

// Derives the strip's measures from the screen width: at 1400 an icon is 200 wide and page 1
// starts at 100. The offset comes from curPage, which changes as soon as a slide begins, so a
// resize during a slide lands on the page it was heading for.
void LevelManager::LayOutLevelStrip() {
    layoutWidth_ = world().screen().width;
    const float W = static_cast<float>(layoutWidth_);
    levelButtonWidth = W / 7;
    limitLeft = W / 14 - static_cast<float>(maxLevel / 5) * W;
    limitRight = W / 14;
    currentLeft = W / 14 - static_cast<float>(curPage - 1) * levelSlideWidths * levelButtonWidth;
    nextLeft = currentLeft;
    isMovingLevel = false;
}

void LevelManager::onFrame() {
    if (currentChoose == ChooseLevel::SubLevel)
        InputHandleInSubLevels();
    else
        InputHandleInMainLevels();
}

void LevelManager::InputHandleInMainLevels() {
    // Swipes and keys are not read during a slide. A page button pressed meanwhile sets direct in
    // DrawLevelPage(), which waits here until the slide ends.
    if (!isMovingLevel) {
        if (const engine::Input* input = world().service<engine::Input>()) {
            if (input->isPhone()) {
                if (input->touchCount() >= 1 && std::abs(input->touch(0).delta.x) > levelSwipePixels)
                    direct = input->touch(0).delta.x > 0 ? 1 : -1;
            } else {
                if (input->menuCommand(engine::MenuCommand::right))
                    direct = 1;
                if (input->menuCommand(engine::MenuCommand::left))
                    direct = -1;
            }
        }
        // direct follows the strip's motion: -1 moves it left to the next page, 1 moves it right
        // to the previous one.
        if (direct == -1 && curPage < pages) {
            ++curPage;
            isMovingLevel = true;
            nextLeft = currentLeft - levelSlideWidths * levelButtonWidth;
        } else if (direct == 1 && curPage > 1) {
            --curPage;
            isMovingLevel = true;
            nextLeft = currentLeft + levelSlideWidths * levelButtonWidth;
        }
        // Cleared even when the edge page refused the step, so that it is not tried again on the
        // next frame.
        direct = 0;
        if (!isMovingLevel)
            return;
    }
    // Covers a share of the remaining way each frame, fast at first. The clamp to 1 keeps a long
    // frame from running past the target.
    currentLeft +=
        (nextLeft - currentLeft) * std::clamp(levelApproach * world().time().deltaTime, 0.0f, 1.0f);
    startRoutine(SetMoving());
    // Keeps the strip between its two ends.
    if (currentLeft <= limitLeft)
        currentLeft = limitLeft;
    else if (currentLeft >= limitRight)
        currentLeft = limitRight;
}

engine::Routine LevelManager::SetMoving() {
    // Started on each frame of a slide, but the flag lets only the first call wait; the others end
    // at once. So the slide ends by time and not by distance, and input is read again after
    // levelSlideSeconds.
    if (doSetmoving)
        co_return;
    doSetmoving = true;
    co_await engine::wait(levelSlideSeconds);
    isMovingLevel = false;
    doSetmoving = false;
}

void LevelManager::InputHandleInSubLevels() {
    int step = 0;
    if (const engine::Input* input = world().service<engine::Input>()) {
        if (input->isPhone()) {
            // step counts pages, so its sign is opposite to the finger's: a swipe to the left goes
            // to the next page.
            if (input->touchCount() >= 1 && std::abs(input->touch(0).delta.x) > subLevelSwipePixels)
                step = input->touch(0).delta.x > 0 ? -1 : 1;
        } else if (input->menuCommand(engine::MenuCommand::left)) {
            step = -1;
        } else if (input->menuCommand(engine::MenuCommand::right)) {
            step = 1;
        }
    }
    if (step != 0) {
        int page = currentSubLevelPage + step;
        if (page < 0)
            page = 0;
        if (page > numberSubLevelPages - 1)
            page = numberSubLevelPages - 1;
        isMovingSubLevel = true;
        currentSubLevelPage = page;
        // Measured from the first page's start, so errors of earlier slides do not add up: with
        // start 40 and width 1280, page 2 lies at 40 - 2560 = -2520.
        nextSubLevelLeft = startSubLevelLeft - static_cast<float>(page * world().screen().width);
    }
    if (isMovingSubLevel) {
        currentSubLevelLeft += (nextSubLevelLeft - currentSubLevelLeft) *
                               std::clamp(subLevelApproach * world().time().deltaTime, 0.0f, 1.0f);
        // The easing only comes near its target, so a small remaining distance counts as arrived.
        if (std::abs(nextSubLevelLeft - currentSubLevelLeft) <= subLevelSlideStop)
            isMovingSubLevel = false;
    }
}

void LevelManager::LoadSubLevel(int parentLevel) {
    // Ignored while the strip slides, so that a swipe across an icon does not open it.
    if (isMovingLevel)
        return;
    const auto parent = static_cast<std::size_t>(parentLevel);
    // A stored count above the world's stages (an edited store) unlocks no tiles that do not exist.
    tmpUnlockedSubLevel.clear();
    for (int i = 0; i < std::min(subLevelsUnlocked[parent], maxSubLevels[parent]); ++i)
        tmpUnlockedSubLevel.push_back(i);
    currentChoose = ChooseLevel::SubLevel;
    numberSubLevelItems = maxSubLevels[parent];
    numberSubLevelPages = numberSubLevelItems / (numberItemPerRow * numberRowPerPage) + 1;
    const SubLevelGrid grid =
        SubLevelGridFor(world().screen().width, world().screen().height, numberItemPerRow, numberRowPerPage);
    subLevelButtonWidth = grid.tile;
    dY = grid.dY;
    currentSubLevelPage = 0;
    // All three offsets start equal, so the first page stands still until a step changes the
    // target.
    currentSubLevelLeft = startSubLevelLeft = nextSubLevelLeft = grid.tile * 0.25f;
    dX = grid.dX;
}

void LevelManager::onGui() {
    engine::Gui* gui = world().service<engine::Gui>();
    if (!gui)
        return;
    const int W = world().screen().width, H = world().screen().height;
    // layoutWidth_ holds the width of the last layout, so a resize or rotation that changes the
    // width is noticed here.
    if (W != layoutWidth_) {
        // Runs before LoadSubLevel() because it clears isMovingLevel, which would make that call
        // return early. Loading again also goes back to the first sublevel page.
        LayOutLevelStrip();
        if (currentChoose == ChooseLevel::SubLevel)
            LoadSubLevel(clickedLevel);
    }
    gui->setSkin(W <= 480 ? skin480 : skin);
    // Keys and gamepads work the buttons too; on the world strip left and right page it.
    gui->takeMenuKeys(currentChoose == ChooseLevel::SubLevel);
    if (currentChoose == ChooseLevel::SubLevel)
        DrawSubLevelPage(*gui, W, H);
    else
        DrawLevelPage(*gui, W, H);
}

void LevelManager::DrawLevelPage(engine::Gui& gui, int W, int H) {
    gui.drawTexture({0, 0, static_cast<float>(W), static_cast<float>(H)}, pictureAt(backgrounds, 0),
                    engine::ScaleMode::scaleAndCrop);
    // Rounds up: 7 levels at 3 a page would need 3 pages.
    pages = maxLevel / iconsPerPage + (maxLevel % iconsPerPage != 0 ? 1 : 0);
    const engine::GuiStyle& button = gui.style("trans_button");
    // A copy, because its font size is changed for each icon and the skin's own style must stay as
    // it is.
    engine::GuiStyle unlockedLabel = gui.style("label_unlocked");
    const int numberSize = LabelFontSize(W, 30);
    for (int i = 0; i < maxLevel; ++i) {
        const auto level = static_cast<std::size_t>(i);
        const LevelIconRects r = LevelIconLayout(currentLeft, levelButtonWidth, H, i);
        gui.drawTexture(r.icon, pictureAt(levelIcons, i), engine::ScaleMode::scaleToFit);
        // The button has no text and lies over the picture just to take the click. A locked world
        // opens too; its count of 0 leaves all its tiles locked.
        if (gui.button(r.icon, {}, button)) {
            clickedLevel = i;
            LoadSubLevel(i);
        }
        const bool unlocked = subLevelsUnlocked[level] >= 1;
        // Entry 0 of lockedIcons marks an open world, entry 1 a locked one.
        gui.drawTexture(r.marker, pictureAt(lockedIcons, unlocked ? 0 : 1), engine::ScaleMode::scaleToFit);
        unlockedLabel.fontSize = r.countFontSize;
        if (unlocked)
            gui.label(r.count,
                      std::to_string(subLevelsUnlocked[level]) + "/" + std::to_string(maxSubLevels[level]),
                      unlockedLabel);
        const std::string number = std::to_string(i + 1);
        // The black copy is drawn first so that the white number lies on top of it.
        gui.label(r.numberShadow, number, LabelStyle(numberSize, black));
        gui.label(r.number, number, LabelStyle(numberSize, white));
    }
    if (gui.backButton(LevelBackButtonRect(H), backButtonBg, button)) {
        world().loadScene("Main Menu");
        return;
    }
    // The buttons only leave a request in direct; InputHandleInMainLevels() starts the slide on a
    // later frame.
    if (curPage > 1 && gui.button(PreviousPageButtonRect(W, H), previousButtonBg, button))
        direct = 1;
    if (curPage < pages && gui.button(NextPageButtonRect(W, H), nextButtonBg, button))
        direct = -1;
}

void LevelManager::DrawSubLevelPage(engine::Gui& gui, int W, int H) {
    const float width = static_cast<float>(W);
    gui.drawTexture({0, 0, width, static_cast<float>(H)}, pictureAt(backgrounds, 1),
                    engine::ScaleMode::scaleAndCrop);
    const SubLevelGrid grid{subLevelButtonWidth, dX, dY};
    for (int p = 0; p < numberSubLevelPages; ++p) {
        const float left = currentSubLevelLeft + static_cast<float>(p) * width;
        // Pages far outside the screen are skipped; DrawSubLevelTile() makes the exact test for
        // each tile.
        if (left > -width && left < 2 * width) {
            for (int j = 0; j < numberRowPerPage; ++j)
                for (int k = 0; k < numberItemPerRow; ++k) {
                    // Counts along rows, then pages: with 6 a row and 3 rows, page 1, row 2,
                    // column 4 is 4 + 6 * (2 + 3) = 34. Cells past the last stage stay empty.
                    const int index = k + numberItemPerRow * (j + numberRowPerPage * p);
                    if (index < numberSubLevelItems)
                        DrawSubLevelTile(gui, W, SubLevelTileLayout(grid, left, k, j), index);
                }
        }
        // The dots are placed by the screen and not by the slide, so they are drawn even for pages
        // that were skipped.
        gui.drawTexture(PageDotRect(W, H, subLevelButtonWidth, numberSubLevelPages, p),
                        pictureAt(pageIcons, p == currentSubLevelPage ? 1 : 0));
    }
    // Only switches the page. The strip's offset was not touched, so the player returns to the
    // same worlds.
    if (gui.backButton(SubLevelBackButtonRect(H), backButtonBg, gui.style("trans_button")))
        currentChoose = ChooseLevel::Level;
}

void LevelManager::DrawSubLevelTile(engine::Gui& gui, int W, const SubLevelTileRects& r, int index) {
    const float c = subLevelButtonWidth;
    // A tile wholly outside the screen is neither drawn nor clickable.
    if (!(r.tile.x > -c && r.tile.x < static_cast<float>(W)))
        return;
    const int L = clickedLevel;
    const bool unlocked =
        std::find(tmpUnlockedSubLevel.begin(), tmpUnlockedSubLevel.end(), index) != tmpUnlockedSubLevel.end();
    // Entry 0 of sublevelIcons is the locked tile, so the picture of world L is at L + 1.
    gui.drawTexture(r.tile, pictureAt(sublevelIcons, unlocked ? L + 1 : 0));
    if (unlocked) {
        const std::string number = std::to_string(index + 1);
        gui.label(r.numberShadow, number, LabelStyle(LabelFontSize(W, 70), black));
        gui.label(r.number, number, LabelStyle(LabelFontSize(W, 70), white));
    }
    // The button is called before unlocked is tested, so it runs for locked tiles too; swapping
    // the two would skip that call.
    if (gui.button(r.tile, {}, gui.style("trans_button")) && unlocked) {
        if (auto* ads = world().find<AdControllerAppo>())
            ads->StopBanner();
        // The name has to keep this 1-based form, from which GamePlay reads the stage again.
        world().loadScene("Level " + std::to_string(L + 1) + "_" + std::to_string(index + 1));
    }
    const auto g = static_cast<std::size_t>(StageIndex(L, index));
    // Stages beyond the end of the star table show neither stars nor score. With 2 stars, the
    // first two places get entry 0 of starIcons and the third gets entry 1.
    if (g < starNumbers.size()) {
        for (int l = 0; l < 3; ++l)
            gui.drawTexture(r.stars[static_cast<std::size_t>(l)],
                            pictureAt(starIcons, l < starNumbers[g] ? 0 : 1));
        const int score = g < levelScores.size() ? levelScores[g] : 0;
        gui.label(r.score, formatScore(score), LabelStyle(LabelFontSize(W, 25), red));
    }
}

engine::GuiStyle LevelManager::LabelStyle(int fontSize, engine::Color color) const {
    engine::GuiStyle style;
    style.font = font;
    style.fontSize = fontSize;
    style.bold = true;
    style.normal.textColor = color;
    return style;
}

void LevelManager::CheckPictures() const {
    struct Need {
        const char* field;
        const std::vector<Picture>& list;
        std::size_t count;
    };
    // sublevelIcons needs one more than there are worlds because of its locked tile. Checked once
    // at the start, since pictureAt() passes over a missing picture silently on each draw.
    const Need needs[] = {
        {"backgrounds", backgrounds, 2},
        {"levelIcons", levelIcons, maxSubLevels.size()},
        {"lockedIcons", lockedIcons, 2},
        {"starIcons", starIcons, 2},
        {"sublevelIcons", sublevelIcons, maxSubLevels.size() + 1},
        {"pageIcons", pageIcons, 2},
    };
    for (const Need& need : needs)
        if (need.list.size() < need.count)
            engine::log::warning(object().name(), ": LevelManager.", need.field, " has ", need.list.size(),
                                 " pictures, needs ", need.count, "; the missing ones draw nothing");
}

void LevelManager::onReport(nlohmann::json& report) {
    report["levelSelect"] = {{"page", currentChoose == ChooseLevel::SubLevel ? "SubLevel" : "Level"},
                             {"levelPage", curPage},
                             {"clickedLevel", clickedLevel},
                             {"subLevelPage", currentSubLevelPage},
                             {"sliding", isMovingLevel || isMovingSubLevel}};
}

// Only the font, the skins and the pictures are registered; progress and slide state are left out.
ENGINE_REGISTER(LevelManager) {
    t.field("font", &LevelManager::font);
    t.field("skin", &LevelManager::skin);
    t.field("skin480", &LevelManager::skin480);
    t.field("backgrounds", &LevelManager::backgrounds);
    t.field("levelIcons", &LevelManager::levelIcons);
    t.field("lockedIcons", &LevelManager::lockedIcons);
    t.field("starIcons", &LevelManager::starIcons);
    t.field("previousButtonBg", &LevelManager::previousButtonBg);
    t.field("nextButtonBg", &LevelManager::nextButtonBg);
    t.field("backButtonBg", &LevelManager::backButtonBg);
    t.field("sublevelIcons", &LevelManager::sublevelIcons);
    t.field("pageIcons", &LevelManager::pageIcons);
}
