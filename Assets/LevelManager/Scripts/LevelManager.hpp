#pragma once

#include "engine/core/Math.hpp"
#include "engine/core/Script.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Gui;
class GuiSkin;
class PreferenceStore;
struct Font;
struct GuiStyle;
struct Sprite;
} // namespace engine

// Which page the level select screen shows.
enum class ChooseLevel : std::int32_t {
    // The strip of world icons.
    Level = 0,
    // The stage tiles of the world in clickedLevel.
    SubLevel = 1,
};

// The level select screen, and the class-wide progress tables every scene shares: unlocked stages
// per world, and the best stars and score of every stage, saved in the preference store as
// comma-separated decimal text.
//
// The screen is drawn in the GUI pass from the screen's size alone: a strip of world icons in pages
// of four (a press opens the world's page of stage tiles), and the tiles with their stars and best
// scores (a press on an unlocked tile loads its stage). Swipes on phones, arrow keys (and a gamepad's
// d-pad) elsewhere and the page buttons slide the pages; keys and gamepads also move a focus over the
// buttons, press them and go back. The layout functions below give every rectangle it draws.
class LevelManager : public engine::Script {
public:
    // A picture of the scene data; null draws nothing.
    using Picture = std::shared_ptr<const engine::Sprite>;

    // ---- Fields, in declaration order ------------------------------------------------------------
    // Font of the level numbers, stage numbers and scores.
    std::shared_ptr<const engine::Font> font;
    // Skin for screens wider than 480 pixels, and for 480 or less; both need the styles
    // "trans_button" (every button) and "label_unlocked" (the unlocked count).
    std::shared_ptr<const engine::GuiSkin> skin;
    std::shared_ptr<const engine::GuiSkin> skin480;
    // 0: background of the level page; 1: of the sublevel page.
    std::vector<Picture> backgrounds;
    // The page shown.
    ChooseLevel currentChoose = ChooseLevel::Level;
    // One per world: entry i for world i + 1.
    std::vector<Picture> levelIcons;
    // 0: marker of an unlocked world; 1: of a locked one.
    std::vector<Picture> lockedIcons;
    // 0: an earned star; 1: a star not earned.
    std::vector<Picture> starIcons;
    // Width of a world icon: a seventh of the screen width, pixels.
    float levelButtonWidth = 0;
    // x of world 1's icon: the scroll position of the strip, pixels.
    float currentLeft = 0;
    // Read by nothing.
    float startLeft = 0;
    // Number of worlds; the length of maxSubLevels from the first frame on.
    int maxLevel = 20;

    // ---- Class-wide progress tables (one copy for the whole run) ----------------------------------
    static inline std::vector<int> starNumbers;
    static inline std::vector<int> levelScores;
    static inline std::array<int, 8> subLevelsUnlocked{1, 0, 0, 0, 0, 0, 0, 0};
    static constexpr std::array<int, 8> maxSubLevels{3, 4, 4, 4, 6, 4, 6, 1};
    static inline int clickedLevel = 0;

    static constexpr const char* STAR_NUMBER = "Star_Number";
    static constexpr const char* SCORE_NUMBER = "Score_Number";
    static constexpr const char* SUBLEVEL_UNLOCKED = "Sublevel_Unlocked";

    // Reloads starNumbers from the store; an empty stored text keeps what the list holds.
    static void InitStars(engine::PreferenceStore& prefs);
    // Reloads levelScores, then gives starred stages without a score 500 points per star.
    static void InitScores(engine::PreferenceStore& prefs);
    static int getTotalStars(engine::PreferenceStore& prefs);
    static int getTotalScore(engine::PreferenceStore& prefs);
    // Writes the eight unlocked counts.
    static void SaveLevels(engine::PreferenceStore& prefs);
    // Raises the unlocked counts in memory to the stored ones; never lowers them.
    static void MergeUnlockedLevels(engine::PreferenceStore& prefs);

    // The flattened index (0 to 31) of a stage from its 0-based world and stage numbers.
    static int StageIndex(int level, int subLevel);
    // Numbers joined with "," and no spaces.
    static std::string JoinNumbers(const std::vector<int>& numbers);
    // Writes a list under a progress key. A stored value with pieces that are not numbers is kept as a
    // damaged copy (PreferenceStore::keepDamaged) before it is overwritten, so an edited store loses
    // nothing. Lists are read from text or from a number stored as a number.
    static void SaveList(engine::PreferenceStore& prefs, const char* key, const std::vector<int>& numbers);
    // Back to a fresh install's tables (tests start from here).
    static void ResetProgressTables();

    // ---- Fields, continued -----------------------------------------------------------------------
    // Read by nothing.
    std::vector<engine::Rect> listRect;
    // Smallest and largest allowed currentLeft.
    float limitLeft = 0;
    float limitRight = 0;
    // The strip is sliding to another page.
    bool isMovingLevel = false;
    // Number of world pages, and the one shown (1-based).
    int pages = 1;
    int curPage = 1;
    // World icons per page.
    static constexpr int iconsPerPage = 4;
    // Page move asked for: 1 the previous page, -1 the next page, 0 none. A page button sets it in
    // the GUI pass; the next frame carries it out once the strip stands still.
    int direct = 0;
    // Pictures of the page buttons and of the back buttons.
    Picture previousButtonBg;
    Picture nextButtonBg;
    Picture backButtonBg;
    // Where the strip's slide is heading.
    float nextLeft = -9999;
    // The slide's stop timer runs.
    bool doSetmoving = false;
    // 0: a locked stage tile; L (1 to 8): an unlocked tile of world L.
    std::vector<Picture> sublevelIcons;
    // 0: the dot of another page; 1: of the page shown.
    std::vector<Picture> pageIcons;
    // Side of a stage tile, pixels.
    float subLevelButtonWidth = 0;
    // x of page 0's first column: the scroll position of the stage pages, and its start.
    float currentSubLevelLeft = 0;
    float startSubLevelLeft = 0;
    // Tiles per row and rows per page.
    int numberItemPerRow = 6;
    int numberRowPerPage = 3;
    // Stages of the open world, its pages of tiles, and the page shown (0-based).
    int numberSubLevelItems = 280;
    int numberSubLevelPages = 0;
    int currentSubLevelPage = 0;
    // The stage pages are sliding, and to where.
    bool isMovingSubLevel = false;
    float nextSubLevelLeft = 0;
    // 0-based stages of the open world that may be played.
    std::vector<int> tmpUnlockedSubLevel;
    // Gap above each row of tiles and before each column, pixels.
    float dY = 0;
    float dX = 0;

    // ---- Input and slides ------------------------------------------------------------------------
    // A touch must move more than this in one frame to page the worlds, or the stages (pixels).
    static constexpr float levelSwipePixels = 5;
    static constexpr float subLevelSwipePixels = 15;
    // A world slide covers 7 icon widths and stops after 2 s of game time; the stage slide stops
    // within half a pixel. Each frame moves the remaining way times this factor times the frame time.
    static constexpr float levelSlideWidths = 7;
    static constexpr double levelSlideSeconds = 2;
    static constexpr float subLevelSlideStop = 0.5f;
    static constexpr float levelApproach = 2;
    static constexpr float subLevelApproach = 3;

    // ---- Layout: pure functions of the screen size and scroll positions ---------------------------
    // Rectangles are screen pixels (origin top-left, y down); W and H the screen's size.

    // Where one world icon and what lies on it go on the level page.
    struct LevelIconRects {
        // The world's picture (fitted inside) and its button.
        engine::Rect icon;
        // The unlocked or locked marker.
        engine::Rect marker;
        // The unlocked count "n/m": the lower left of the card's wooden plate, wherever the fitted
        // card lands in the icon's rectangle.
        engine::Rect count;
        // Its font size, pixels: in proportion to the card.
        int countFontSize = 0;
        // The world number in black, and in white 2 pixels left of and below it.
        engine::Rect numberShadow;
        engine::Rect number;
    };
    // World `level` (0-based) when world 1's icon is at x = currentLeft and icons are iconWidth wide:
    // 1.7 widths from icon to icon, 2 before the first icon of a page.
    static LevelIconRects LevelIconLayout(float currentLeft, float iconWidth, int H, int level);
    // The level page's back button (to the main menu) and its page buttons.
    static engine::Rect LevelBackButtonRect(int H);
    // The page buttons are 60 pixels square, smaller on screens under 1500 wide (a 25th of the
    // width), so they stay in the margins beside the cards of either page.
    static engine::Rect PreviousPageButtonRect(int W, int H);
    static engine::Rect NextPageButtonRect(int W, int H);
    // A label's font size: W * perMille / 1000, truncated (30 world numbers, 70 stage numbers, 25 scores).
    static int LabelFontSize(int W, int perMille);

    // The tile grid of a stage page: the tile's side c = W / (perRow * 1.25 + 0.5), and the gaps.
    struct SubLevelGrid {
        float tile = 0;
        // Gap before each column, and above each row.
        float dX = 0;
        float dY = 0;
    };
    static SubLevelGrid SubLevelGridFor(int W, int H, int perRow, int rowsPerPage);
    // Where one stage tile and what lies on it go.
    struct SubLevelTileRects {
        // The tile's picture and its button.
        engine::Rect tile;
        // The stage number in black, and in white 2 pixels right of and below it.
        engine::Rect numberShadow;
        engine::Rect number;
        // The three stars, left to right, and the best score under them.
        std::array<engine::Rect, 3> stars;
        engine::Rect score;
    };
    // The tile in `column` and `row` of a page whose first column is at x = pageLeft.
    static SubLevelTileRects SubLevelTileLayout(const SubLevelGrid& grid, float pageLeft, int column,
                                                int row);
    // The dot of `page` among pageCount stage pages, under tiles of side `tile`.
    static engine::Rect PageDotRect(int W, int H, float tile, int pageCount, int page);
    // The stage page's back button (to the world strip).
    static engine::Rect SubLevelBackButtonRect(int H);

    // The page shown and the pages of both strips, in the --report summary.
    void onReport(nlohmann::json& report) override;

protected:
    void onFirstFrame() override;
    void onFrame() override;
    void onGui() override;

private:
    // Opens the stage page of the 0-based world parentLevel; nothing while the strip slides.
    void LoadSubLevel(int parentLevel);
    void InputHandleInMainLevels();
    void InputHandleInSubLevels();
    // The world slide's stop timer: only the first start of a slide waits; the others end at once.
    engine::Routine SetMoving();
    void DrawLevelPage(engine::Gui& gui, int W, int H);
    void DrawSubLevelPage(engine::Gui& gui, int W, int H);
    // One stage tile (index: 0-based stage of the open world); nothing when it lies off the screen.
    void DrawSubLevelTile(engine::Gui& gui, int W, const SubLevelTileRects& rects, int index);
    // A bold label style of `font` made on the spot.
    engine::GuiStyle LabelStyle(int fontSize, engine::Color color) const;
    // Warns once about picture lists the scene gave too few entries; a missing picture draws nothing.
    void CheckPictures() const;
    // Sizes the world strip from the screen's width and shows the page curPage. Run again when the
    // width changes (a window made fullscreen), so the same cards show as at a start in that size.
    void LayOutLevelStrip();
    // The screen width the layout was made for.
    int layoutWidth_ = 0;
};
