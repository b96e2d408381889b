/*
 * Checks the level select screen in three layers: the layout functions as plain arithmetic, the
 * screen's reaction to keys, mouse and swipes, and the pixels it draws. The layout tests call
 * static functions and need no world. The others use the LevelSelect harness: progress goes into
 * the preference store first, open() then adds the manager and runs its first frame, and each
 * later frame can carry one batch of input. Button presses are aimed through the same layout
 * functions that the first layer checks, so a wrong layout can fail tests further down. Drawing
 * tests give each picture its own flat colour and read a screenshot.
 */
#include "LevelManager/Scripts/LevelManager.hpp"
#include "Scripts/Ads/AdControllerAppo.hpp"
#include "engine/input/Input.hpp"
#include "engine/prefs/PreferenceStore.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/GuiSkin.hpp"
#include "engine/ui/Ui.hpp"
#include "support/InputInjector.hpp"
#include "support/SoftwareScreen.hpp"
#include "support/TestWorld.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::Input;
using engine::Key;
using engine::Rect;
using engine::TouchPhase;
using engine::Vec2;
using Layout = LevelManager;

namespace {

// ---- Pure layout ---------------------------------------------------------------------------------

void expectRect(const Rect& got, const Rect& want, const std::string& what) {
    // The expected numbers are written to two decimals, so the comparison allows a hundredth of a
    // pixel.
    constexpr float near = 0.01f;
    EXPECT_NEAR(got.x, want.x, near) << what;
    EXPECT_NEAR(got.y, want.y, near) << what;
    EXPECT_NEAR(got.width, want.width, near) << what;
    EXPECT_NEAR(got.height, want.height, near) << what;
}

} // namespace

TEST(LevelSelectLayout, WorldIconsStandInPagesOfFourAlongTheStrip) {
    struct Case {
        int W, H;
        float currentLeft;
        int level;
        Rect icon;
    };
    // Icons in a page are 1.7 icon widths apart: at 100 wide, 50 + 170 = 220. World 8 is the
    // fourth of the second page, so it stands at 760 + 3 * 170 = 1270. Icon height is half the
    // screen and its top a quarter down, both whole pixels, which is why 401 gives the same 200
    // and 100 as 400.
    const std::vector<Case> cases{
        // W 700: icons 100 wide at 50, 220, 390, 560; world 5 one screen width plus 60 further.
        {700, 400, 50, 0, {50, 100, 100, 200}},
        {700, 400, 50, 1, {220, 100, 100, 200}},
        {700, 400, 50, 2, {390, 100, 100, 200}},
        {700, 400, 50, 3, {560, 100, 100, 200}},
        {700, 400, 50, 4, {760, 100, 100, 200}},
        {700, 400, 50, 7, {1270, 100, 100, 200}},
        // After a slide of exactly one screen width, world 5 starts at 60.
        {700, 400, 50 - 700, 4, {60, 100, 100, 200}},
        // An odd height halves in whole pixels.
        {700, 401, 50, 0, {50, 100, 100, 200}},
        {1280, 720, 1280.0f / 14, 0, {91.43f, 180, 182.86f, 360}},
        {1280, 720, 1280.0f / 14, 3, {1024.0f, 180, 182.86f, 360}},
        {800, 480, 800.0f / 14, 0, {57.14f, 120, 114.29f, 240}},
    };
    for (const Case& c : cases)
        expectRect(Layout::LevelIconLayout(c.currentLeft, static_cast<float>(c.W) / 7, c.H, c.level).icon,
                   c.icon,
                   std::to_string(c.W) + "x" + std::to_string(c.H) + " world " + std::to_string(c.level + 1));
}

TEST(LevelSelectLayout, MarkerCountAndNumberSitOnTheIcon) {
    struct Case {
        int W, H;
        Rect marker, count, numberShadow, number;
    };
    // At 700 x 400 the marker's top is half the icon's height plus a third of its width below the
    // icon's top: 100 + 100 + 33.33 = 233.33. The count is placed on the card: 37/64 of its height
    // down, 100 + 115.63 = 215.63, and 7/64 high, 21.88. The white number is its black shadow
    // moved by (-2, 2).
    const std::vector<Case> cases{
        // a 100, b 200, y 100, d 50, e 200; the card fills the rectangle, its plate rows 31-45 of 64.
        {700,
         400,
         {75, 233.33f, 50, 50},
         {58, 215.63f, 42, 21.88f},
         {100, 200, 100, 200},
         {98, 202, 100, 200}},
        // a 182.86, b 360, y 180, d 91.43, e 360.
        {1280,
         720,
         {137.14f, 420.95f, 91.43f, 91.43f},
         {107.26f, 388.13f, 75.6f, 39.38f},
         {182.86f, 360, 182.86f, 360},
         {180.86f, 362, 182.86f, 360}},
    };
    for (const Case& c : cases) {
        const auto r =
            Layout::LevelIconLayout(static_cast<float>(c.W) / 14, static_cast<float>(c.W) / 7, c.H, 0);
        const std::string at = std::to_string(c.W) + "x" + std::to_string(c.H);
        expectRect(r.marker, c.marker, at + " marker");
        expectRect(r.count, c.count, at + " count");
        expectRect(r.numberShadow, c.numberShadow, at + " black number");
        expectRect(r.number, c.number, at + " white number");
    }
}

// Rectangles that merely share an edge do not overlap, since the comparisons are strict.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(LevelSelectLayout, TheCountSitsOnThePlateAndNoPageButtonCoversACard) {
    for (const auto& [W, H] : {std::pair{800, 480}, {1280, 720}, {1920, 1080}, {1024, 768}, {2400, 1080}}) {
        const std::string at = std::to_string(W) + "x" + std::to_string(H);
        const float a = static_cast<float>(W) / 7;
        for (int page = 0; page < 2; ++page) {
            // The strip's left edge when the page stands still: page 1 starts at half an icon
            // width, and the next page is seven icon widths, one screen, further left. At 700 wide
            // that is 50 and -650.
            const float left = static_cast<float>(W) / 14 - static_cast<float>(page) * 7 * a;
            for (int i = 4 * page; i < 4 * page + 4; ++i) {
                const auto r = Layout::LevelIconLayout(left, a, H, i);
                // The fitted card: twice as high as wide, centred in the icon's rectangle.
                const float h = std::min(r.icon.height, 2 * r.icon.width), w = h / 2;
                const Rect card{r.icon.x + (r.icon.width - w) / 2, r.icon.y + (r.icon.height - h) / 2, w, h};
                const Rect plate{card.x + w / 16, card.y + h * 31 / 64, w * 14 / 16, h * 14 / 64};
                EXPECT_GE(r.count.x, plate.x) << at;
                EXPECT_GE(r.count.y, plate.y) << at;
                EXPECT_LE(r.count.x + r.count.width, plate.x + plate.width) << at;
                EXPECT_LE(r.count.y + r.count.height, plate.y + plate.height) << at;
                // A font taller than the rectangle would run out of the plate even though the
                // rectangle itself lies inside it.
                EXPECT_LE(r.countFontSize, r.count.height) << at;
                EXPECT_FALSE(overlap(Layout::NextPageButtonRect(W, H), card)) << at << " world " << i + 1;
                EXPECT_FALSE(overlap(Layout::PreviousPageButtonRect(W, H), card)) << at << " world " << i + 1;
            }
        }
    }
}

TEST(LevelSelectLayout, ButtonsAndLabelSizes) {
    struct Case {
        const char* what;
        Rect got, want;
    };
    // Back buttons are 15 % of the height: 720 gives 108 and 400 gives 60. Page buttons are 4 % of
    // the width but no more than 60, so 1280 gives 51.2 while 1600 would give 64 and is held at
    // 60. Dots are 30 apart and start half their number, in whole dots, left of the middle: 640 -
    // 2 * 30 = 580 for four, 640 for one.
    const std::vector<Case> cases{
        {"back on the world page", Layout::LevelBackButtonRect(720), {2, 2, 108, 108}},
        {"back on the world page, 400 high", Layout::LevelBackButtonRect(400), {2, 2, 60, 60}},
        {"previous page", Layout::PreviousPageButtonRect(1600, 900), {0, 420, 60, 60}},
        {"previous page, odd height", Layout::PreviousPageButtonRect(1600, 901), {0, 420, 60, 60}},
        {"next page", Layout::NextPageButtonRect(1600, 900), {1540, 420, 60, 60}},
        {"next page, 1280 wide", Layout::NextPageButtonRect(1280, 720), {1228.8f, 334.4f, 51.2f, 51.2f}},
        {"next page, 800 wide", Layout::NextPageButtonRect(800, 480), {768, 224, 32, 32}},
        {"back on the stage page", Layout::SubLevelBackButtonRect(720), {2, 504, 108, 108}},
        {"one page dot", Layout::PageDotRect(1280, 720, 160, 1, 0), {640, 640, 20, 20}},
        {"first of four dots", Layout::PageDotRect(1280, 720, 160, 4, 0), {580, 640, 20, 20}},
        {"last of four dots", Layout::PageDotRect(1280, 720, 160, 4, 3), {670, 640, 20, 20}},
    };
    for (const Case& c : cases)
        expectRect(c.got, c.want, c.what);

    struct Size {
        int W, perMille, pixels;
    };
    // Width times perMille over 1000, cut down and not rounded: 1280 * 70 / 1000 = 89.6 gives 89.
    for (const Size& s : std::vector<Size>{
             {1280, 30, 38}, {1280, 70, 89}, {1280, 25, 32}, {480, 30, 14}, {1920, 70, 134}, {800, 25, 20}})
        EXPECT_EQ(Layout::LabelFontSize(s.W, s.perMille), s.pixels)
            << s.W << " wide, " << s.perMille << "/1000";
}

TEST(LevelSelectLayout, StageTilesFillAGridOfSixByThree) {
    struct Case {
        int W, H;
        float tile, dX, dY;
    };
    // c = W / 8; the gaps share what the tiles leave of the screen.
    const std::vector<Case> grids{
        {1280, 720, 160, 45.71f, 60},
        {700, 400, 87.5f, 25, 34.375f},
        {800, 480, 100, 28.57f, 45},
        {1920, 1080, 240, 68.57f, 90},
    };
    // Six tiles leave seven gaps across and three leave four down. At 1280 x 720 the tile is 160,
    // so dX = (1280 - 960) / 7 = 45.71 and dY = (720 - 480) / 4 = 60.
    for (const Case& c : grids) {
        const auto g = Layout::SubLevelGridFor(c.W, c.H, 6, 3);
        EXPECT_NEAR(g.tile, c.tile, 0.01f) << c.W << "x" << c.H;
        EXPECT_NEAR(g.dX, c.dX, 0.01f) << c.W << "x" << c.H;
        EXPECT_NEAR(g.dY, c.dY, 0.01f) << c.W << "x" << c.H;
    }

    const auto grid = Layout::SubLevelGridFor(1280, 720, 6, 3);
    // The grid starts a quarter of a tile from the left edge, not one gap: 160 * 0.25 = 40. The
    // sixth tile then starts at 40 + 5 * (160 + 45.71) = 1068.57.
    const float first = grid.tile * 0.25f;
    const auto tile1 = Layout::SubLevelTileLayout(grid, first, 0, 0);
    expectRect(tile1.tile, {40, 60, 160, 160}, "first tile");
    expectRect(tile1.numberShadow, {68, 62, 160, 160}, "black stage number");
    expectRect(tile1.number, {70, 64, 160, 160}, "white stage number");
    // Stars of a fifth of the tile, 1.5 of their width apart; the score under them.
    expectRect(tile1.stars[0], {56, 149.29f, 32, 32}, "first star");
    // Three stars of 32 with half a star between and beside them fill the tile: 16 + 32 + 16 + 32
    // + 16 + 32 + 16 = 160. So the second starts at 56 + 48 = 104.
    expectRect(tile1.stars[1], {104, 149.29f, 32, 32}, "second star");
    expectRect(tile1.stars[2], {152, 149.29f, 32, 32}, "third star");
    expectRect(tile1.score, {80, 179.29f, 32, 32}, "score");
    // World 5's six stages fill the first row exactly, inside the screen.
    const auto tile6 = Layout::SubLevelTileLayout(grid, first, 5, 0);
    expectRect(tile6.tile, {1068.57f, 60, 160, 160}, "sixth tile");
    EXPECT_LT(tile6.tile.x + tile6.tile.width, 1280.0f);
    expectRect(Layout::SubLevelTileLayout(grid, first, 0, 1).tile, {40, 280, 160, 160}, "second row");
    // Sliding moves only the left argument. One screen width less puts the first tile at 40 - 1280
    // = -1240, with its row and size unchanged.
    expectRect(Layout::SubLevelTileLayout(grid, first - 1280, 0, 0).tile, {-1240, 60, 160, 160},
               "page 0 slid away");
}

namespace {

// ---- A level select screen built in code -----------------------------------------------------------

using testing_support::Injector;

// A square of 8 x 8 pixels, hence the 64 values. One flat colour keeps its value when it is
// stretched to any size, so a single pixel is enough to recognise the picture.
LevelManager::Picture solid(std::uint32_t rgba) {
    auto s = std::make_shared<engine::Sprite>();
    s->width = s->height = 8;
    s->pixels.assign(64, rgba);
    return s;
}

// The colour of every picture, so a screenshot tells which one is drawn where.
constexpr std::uint32_t levelBackground = 0x203040FF, stageBackground = 0x302818FF, worldIcon = 0x808080FF,
                        unlockedMarker = 0x00C000FF, lockedMarker = 0x6000A0FF, starOn = 0xFFD000FF,
                        starOff = 0x404040FF, lockedTile = 0x505050FF, otherDot = 0x909090FF,
                        shownDot = 0x00FFFFFF, previousButton = 0x8000FFFF, nextButton = 0xFF8000FF,
                        backButton = 0x00FF80FF;
// The unlocked tile of world L (1 to 8).
constexpr std::uint32_t worldTile(int L) {
    // Only the red byte depends on the world, from 0x10 for world 1 to 0x80 for world 8, while
    // green and blue stay at 0xA0. World 1's tile is 0x10A0A0FF.
    return static_cast<std::uint32_t>(0x10 * L) << 24 | 0x00A0A0FF;
}

// A skin whose unlocked count is written in one colour.
std::shared_ptr<const engine::GuiSkin> countSkin(engine::Color count) {
    auto skin = std::make_shared<engine::GuiSkin>();
    skin->styles["trans_button"] = {};
    engine::GuiStyle label;
    label.fontSize = 20;
    label.bold = true;
    label.normal.textColor = count;
    skin->styles["label_unlocked"] = label;
    return skin;
}

// One colour for each skin, so the colour of the drawn count tells which of the two skins was
// used.
constexpr engine::Color green{0, 1, 0, 1}, magenta{1, 0, 1, 1};

// The screen at W x H, with a preference store and the UI (drawn through the software renderer when
// draw is set). Progress is stored before open() runs the screen's first frame.
struct LevelSelect {
    // The services and the screen size are set before a LevelManager exists, because its first
    // frame reads the progress and measures the strip. The renderer has to be made before the
    // injector, which is told whether there is one. The size is given to both the input and the
    // world's screen, so that presses and layout use the same pixels.
    LevelSelect(int w, int h, bool draw = false, bool phone = false)
        : assets({"Main Menu", "Levels", "Level 1_1"}), prefs(assets.root() / "prefs.sqlite"),
          world(assets.root()) {
        world.setService<Input>(&input);
        world.setService<engine::PreferenceStore>(&prefs);
        input.setPhone(phone);
        input.setScreenSize(w, h);
        world.screen().width = w;
        world.screen().height = h;
        if (draw)
            renderer = &world.addSystem<engine::Renderer>(world, testing_support::softwareScreen(w, h));
        injector = &world.addSystem<Injector>(input, renderer == nullptr);
        world.addSystem<engine::Ui>(world);
    }

    // The pictures and skins are filled in before the first frame runs. Preferences written after
    // this call come too late for that first load. The returned reference points at a component
    // owned by the world.
    LevelManager& open() {
        auto& m = world.create("Levels").add<LevelManager>();
        m.skin = countSkin(green);
        m.skin480 = countSkin(magenta);
        m.backgrounds = {solid(levelBackground), solid(stageBackground)};
        m.levelIcons.assign(8, solid(worldIcon));
        m.lockedIcons = {solid(unlockedMarker), solid(lockedMarker)};
        m.starIcons = {solid(starOn), solid(starOff)};
        // Index 0 is the locked tile and index L the tile of world L, so world 1's picture is at 1
        // and not at 0. The order in the other lists counts too: unlocked before locked, lit star
        // before dark, plain dot before the shown one.
        m.sublevelIcons = {solid(lockedTile)};
        for (int L = 1; L <= 8; ++L)
            m.sublevelIcons.push_back(solid(worldTile(L)));
        m.pageIcons = {solid(otherDot), solid(shownDot)};
        m.previousButtonBg = solid(previousButton);
        m.nextButtonBg = solid(nextButton);
        m.backButtonBg = solid(backButton);
        manager = &m;
        frame();
        return m;
    }

    void frame(std::function<void(Input&)> inject = {}) {
        // The batch is replaced on every call, also by the empty default, so input given for one
        // frame is not repeated in the next.
        injector->next = std::move(inject);
        world.frame(1.0 / 60);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // A press and release at one point, over two frames (a finger on phones).
    void press(Vec2 at) {
        frame([at](Input& in) {
            in.injectMouseMove(at);
            in.injectMouseButton(true, at);
        });
        frame([at](Input& in) { in.injectMouseButton(false, at); });
    }
    void pressCentre(Rect r) { press({r.x + r.width / 2, r.y + r.height / 2}); }
    // A finger that moves dx pixels in one frame, near the top right where no button lies.
    void swipe(float dx) {
        // The finger is lifted where it last moved to, so the whole travel is exactly dx, which
        // the tests at the swipe limits depend on.
        const Vec2 from{static_cast<float>(world.screen().width) - 100, 20};
        frame([from](Input& in) { in.injectTouch(0, TouchPhase::began, from); });
        frame([from, dx](Input& in) { in.injectTouch(0, TouchPhase::moved, from + Vec2{dx, 0}); });
        frame([from, dx](Input& in) { in.injectTouch(0, TouchPhase::ended, from + Vec2{dx, 0}); });
    }
    // One key press (down in one frame, up in the next).
    void key(std::vector<Key> keys) {
        // All the keys go down within the same frame, which makes it possible to test which one
        // wins. The call costs two frames, and tests that measure time have to count them.
        frame([keys](Input& in) {
            for (Key k : keys)
                in.injectKey(k, true);
        });
        frame([keys](Input& in) {
            for (Key k : keys)
                in.injectKey(k, false);
        });
    }
    // Opens world `level` (0-based) with a press on its icon.
    void openWorld(int level) {
        // Aims from the strip's present position, so it also works after a slide. The icon must be
        // on the screen, though: worlds 5 to 8 need the second page brought in first.
        pressCentre(LevelManager::LevelIconLayout(manager->currentLeft, manager->levelButtonWidth,
                                                  world.screen().height, level)
                        .icon);
    }
    Rect tile(int column, int row = 0) const {
        // The grid is rebuilt from the manager's own values, which are set when a world is opened,
        // so this is meaningful only on a stage page. It follows the slide through
        // currentSubLevelLeft.
        const LevelManager::SubLevelGrid grid{manager->subLevelButtonWidth, manager->dX, manager->dY};
        return LevelManager::SubLevelTileLayout(grid, manager->currentSubLevelLeft, column, row).tile;
    }

    // Members are built from top to bottom and destroyed in reverse. The store needs the folder of
    // assets, and the world holds pointers to the store and the input, so it is declared after
    // them and goes first.
    testing_support::TempAssets assets;
    engine::PreferenceStore prefs;
    Input input;
    engine::World world;
    engine::Renderer* renderer = nullptr;
    Injector* injector = nullptr;
    LevelManager* manager = nullptr;
};

class LevelSelectScreen : public ::testing::Test {
protected:
    // Progress is kept in static members of LevelManager, so without a reset one test's unlocked
    // stages and stars would appear in the next.
    void SetUp() override { LevelManager::ResetProgressTables(); }
};

} // namespace

TEST_F(LevelSelectScreen, FirstFrameLoadsTheProgressAndSetsTheStripFromTheScreenWidth) {
    LevelSelect s(700, 400);
    s.prefs.setString("Star_Number", "2");
    s.prefs.setString("Score_Number", "1200");
    s.prefs.setString("Sublevel_Unlocked", "2,1");
    // At 700 wide an icon is 700 / 7 = 100, the strip starts at 50, and one screen to the left
    // gives the limit 50 - 700 = -650. The two stored unlock counts fill the first two worlds and
    // the other six stay at 0. World pages count from 1, stage pages from 0.
    const LevelManager& m = s.open();
    EXPECT_EQ(LevelManager::subLevelsUnlocked, (std::array<int, 8>{2, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(LevelManager::starNumbers, std::vector<int>{2});
    EXPECT_EQ(LevelManager::levelScores, std::vector<int>{1200});
    EXPECT_EQ(m.currentChoose, ChooseLevel::Level);
    EXPECT_EQ(m.maxLevel, 8);
    EXPECT_FLOAT_EQ(m.levelButtonWidth, 100);
    EXPECT_FLOAT_EQ(m.currentLeft, 50);
    EXPECT_FLOAT_EQ(m.limitLeft, -650);
    EXPECT_FLOAT_EQ(m.limitRight, 50);
    EXPECT_EQ(m.curPage, 1);
    EXPECT_EQ(m.pages, 2) << "counted by the first drawing";
}

TEST_F(LevelSelectScreen, AWorldsIconOpensItsPageOfStages) {
    struct Case {
        int level;
        std::string storedUnlocked;
        int items;
        std::vector<int> unlocked;
    };
    // The unlocked list holds stage indices from 0, so a stored count of 3 gives {0, 1, 2}. With
    // nothing stored, world 1 still has its first stage, while world 3 has none.
    const std::vector<Case> cases{
        {0, "", 3, {0}},
        {0, "3", 3, {0, 1, 2}},
        {4, "3,4,4,4,2", 6, {0, 1}},
        {7, "3,4,4,4,6,4,6,1", 1, {0}},
        // A locked world opens too, with only locked tiles.
        {2, "", 4, {}},
        // A count above the world's stages (an edited store) unlocks only the stages there are.
        {1, "3,99", 4, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole test and not for each case, so the static tables are
        // cleared here as well.
        LevelManager::ResetProgressTables();
        LevelSelect s(1280, 720);
        if (!c.storedUnlocked.empty())
            s.prefs.setString("Sublevel_Unlocked", c.storedUnlocked);
        const LevelManager& m = s.open();
        if (c.level >= 4) {
            s.key({Key::left});
            // 150 frames are 2.5 s, longer than the 2 s slide. The wait is needed because an icon
            // pressed while the strip moves does not open its world.
            s.frames(150);
        }
        s.openWorld(c.level);
        const std::string what =
            "world " + std::to_string(c.level + 1) + " unlocked \"" + c.storedUnlocked + "\"";
        ASSERT_EQ(m.currentChoose, ChooseLevel::SubLevel) << what;
        EXPECT_EQ(LevelManager::clickedLevel, c.level) << what;
        EXPECT_EQ(m.numberSubLevelItems, c.items) << what;
        EXPECT_EQ(m.numberSubLevelPages, 1) << what;
        EXPECT_EQ(m.tmpUnlockedSubLevel, c.unlocked) << what;
        EXPECT_FLOAT_EQ(m.subLevelButtonWidth, 160) << what;
        EXPECT_FLOAT_EQ(m.dY, 60) << what;
        EXPECT_NEAR(m.dX, 45.71f, 0.01f) << what;
        EXPECT_FLOAT_EQ(m.currentSubLevelLeft, 40) << what;
        EXPECT_FLOAT_EQ(m.startSubLevelLeft, 40) << what;
        EXPECT_EQ(m.currentSubLevelPage, 0) << what;
    }
}

TEST_F(LevelSelectScreen, OnlyAnUnlockedTileLoadsItsStage) {
    // Nothing is stored, so only the first of world 1's three stages is unlocked. The locked tiles
    // are pressed first, while the stage page is still there to press.
    LevelSelect s(1280, 720);
    s.world.create("Ads").add<AdControllerAppo>().USE_APPODEAL_ADS = true;
    s.open();
    s.openWorld(0);
    s.pressCentre(s.tile(1));
    s.pressCentre(s.tile(2));
    EXPECT_EQ(s.world.sceneName(), "") << "locked tiles do nothing";
    EXPECT_EQ(s.manager->currentChoose, ChooseLevel::SubLevel);
    EXPECT_FALSE(s.world.find<AdControllerAppo>()->bannerHide);

    s.pressCentre(s.tile(0));
    EXPECT_EQ(s.world.sceneName(), "Level 1_1");
    EXPECT_TRUE(s.world.find<AdControllerAppo>()->bannerHide) << "the banner is hidden for the stage";
}

TEST_F(LevelSelectScreen, AnUnlockedStageWithoutASceneIsHarmless) {
    LevelSelect s(1280, 720);
    s.prefs.setString("Sublevel_Unlocked", "2");
    const LevelManager& m = s.open();
    s.openWorld(0);
    // The stage counts as unlocked, so the press gets as far as the load. The scene name staying
    // empty shows that nothing was loaded, and the page must remain usable.
    s.pressCentre(s.tile(1)); // "Level 1_2" is not in this build list
    s.frames(2);
    EXPECT_EQ(s.world.sceneName(), "");
    EXPECT_EQ(m.currentChoose, ChooseLevel::SubLevel) << "the screen goes on";
}

TEST_F(LevelSelectScreen, BackButtons) {
    LevelSelect s(1280, 720);
    const LevelManager& m = s.open();
    s.key({Key::left});
    s.frames(150);
    // A slide ends a little short of its goal, so the position is remembered here instead of being
    // computed from the page.
    const float left = m.currentLeft;
    s.openWorld(5);
    ASSERT_EQ(m.currentChoose, ChooseLevel::SubLevel);
    s.pressCentre(LevelManager::SubLevelBackButtonRect(720));
    EXPECT_EQ(m.currentChoose, ChooseLevel::Level);
    EXPECT_EQ(m.curPage, 2);
    EXPECT_FLOAT_EQ(m.currentLeft, left) << "the strip comes back where it was";

    s.pressCentre(LevelManager::LevelBackButtonRect(720));
    EXPECT_EQ(s.world.sceneName(), "Main Menu");
}

TEST_F(LevelSelectScreen, AWorldPressedDuringASlideOnlySetsClickedLevel) {
    LevelSelect s(1280, 720);
    const LevelManager& m = s.open();
    // The key call lasts only two frames of a slide that takes about 120, so the strip is still
    // moving for the press that follows. The icon's place is read at that moment, and the second
    // check makes sure the slide outlasted the press.
    s.key({Key::left});
    ASSERT_TRUE(m.isMovingLevel);
    s.pressCentre(LevelManager::LevelIconLayout(m.currentLeft, m.levelButtonWidth, 720, 1).icon);
    ASSERT_TRUE(m.isMovingLevel);
    EXPECT_EQ(LevelManager::clickedLevel, 1);
    EXPECT_EQ(m.currentChoose, ChooseLevel::Level);
}

TEST_F(LevelSelectScreen, PhoneSwipesOnTheWorldPageMustExceedFivePixels) {
    struct Case {
        float dx;
        int page;
    };
    // A swipe to the left shows the next page; to the right the previous one (none on page 1).
    for (const Case& c : std::vector<Case>{{-4, 1}, {-5, 1}, {-6, 2}, {-40, 2}, {6, 1}}) {
        // Each distance gets a fresh phone screen, so the page reached comes from that one swipe.
        // Exactly 5 pixels is not enough and 6 is; the swipe of +6 is long enough but finds no
        // page before the first.
        LevelSelect s(700, 400, false, true);
        const LevelManager& m = s.open();
        s.swipe(c.dx);
        EXPECT_EQ(m.curPage, c.page) << "dx " << c.dx;
        EXPECT_EQ(m.isMovingLevel, c.page == 2) << "dx " << c.dx;
    }
}

TEST_F(LevelSelectScreen, PhoneSwipesOnAStagePageMustExceedFifteenPixels) {
    struct Case {
        std::vector<float> swipes;
        int page;
    };
    // One tile per page: world 1's three stages take pages 0 to 2 (and an empty page 3).
    const std::vector<Case> cases{
        {{-15}, 0}, {{-16}, 1}, {{-16, -16}, 2}, {{-16, 16}, 0}, {{16}, 0}, {{-16, -16, -16, -16, -16}, 3},
    };
    // The swipes of a case follow each other without a pause, three frames each, so later ones
    // arrive while the page is still sliding. They count all the same, unlike requests on the
    // world page: -16 then 16 ends on page 0. Five swipes stop at 3, the last page.
    for (const Case& c : cases) {
        LevelSelect s(700, 400, false, true);
        LevelManager& m = s.open();
        // Must be set before the world is opened, because the number of pages is worked out at
        // that point. A grid of 1 x 1 turns three stages into several pages; the usual grid of 18
        // tiles would hold them all on one.
        m.numberItemPerRow = m.numberRowPerPage = 1;
        s.openWorld(0);
        ASSERT_EQ(m.numberSubLevelPages, 4);
        for (float dx : c.swipes)
            s.swipe(dx);
        EXPECT_EQ(m.currentSubLevelPage, c.page) << c.swipes.size() << " swipes, first " << c.swipes[0];
        // The goal is measured from the starting place and not from where the strip happens to be,
        // so swipes made in mid-slide do not add up an error. Page 2 lies at the start minus 1400.
        EXPECT_FLOAT_EQ(m.nextSubLevelLeft, m.startSubLevelLeft - 700.0f * static_cast<float>(c.page));
        s.frames(240);
        EXPECT_FALSE(m.isMovingSubLevel);
        EXPECT_NEAR(m.currentSubLevelLeft, m.nextSubLevelLeft, 0.5f) << "the slide stops within half a pixel";
    }
}

TEST_F(LevelSelectScreen, AStagePageOfOnePageStaysPut) {
    // With a single page there is nowhere to go in either direction, so the position has to stay
    // exactly 40 and no slide may begin, whether by swipes or by arrow keys.
    for (bool phone : {true, false}) {
        LevelSelect s(1280, 720, false, phone);
        const LevelManager& m = s.open();
        s.openWorld(0);
        if (phone) {
            s.swipe(-40);
            s.swipe(40);
        } else {
            s.key({Key::right});
            s.key({Key::left});
        }
        EXPECT_EQ(m.currentSubLevelPage, 0) << (phone ? "phone" : "desktop");
        EXPECT_FLOAT_EQ(m.currentSubLevelLeft, 40) << (phone ? "phone" : "desktop");
        EXPECT_FALSE(m.isMovingSubLevel) << (phone ? "phone" : "desktop");
    }
}

TEST_F(LevelSelectScreen, AWorldSlideLastsTwoSecondsAndIgnoresRequestsMeanwhile) {
    LevelSelect s(700, 400);
    const LevelManager& m = s.open();
    s.frame([](Input& in) { in.injectKey(Key::left, true); });
    ASSERT_TRUE(m.isMovingLevel);
    // Taken after the frame that started the slide, so that frame does not count towards the two
    // seconds.
    const double start = s.world.time().time;
    s.frame([](Input& in) { in.injectKey(Key::left, false); });
    bool inside = true;
    // The bound of three seconds ends the loop if the slide never stops; the upper limit on the
    // duration then reports it.
    while (m.isMovingLevel && s.world.time().time < start + 3) {
        // The window is a tenth of a second wide because the clock moves in steps of 1/60 s and
        // would not hit one exact time. Each key call runs two frames of its own, so the slide
        // moves on inside it.
        if (s.world.time().time > start + 1 && s.world.time().time < start + 1.1)
            s.key({Key::right}); // the previous page, asked for during the slide
        inside = inside && m.currentLeft >= m.limitLeft && m.currentLeft <= m.limitRight;
        s.frame();
    }
    const double lasted = s.world.time().time - start;
    EXPECT_GE(lasted, 2.0 - 1e-6);
    EXPECT_LE(lasted, 2.0 + 1.5 / 60) << "stopped on the first frame after two seconds";
    EXPECT_TRUE(inside) << "the strip never leaves its limits";
    EXPECT_EQ(m.curPage, 2);
    // About 98 % of the way at 60 frames a second; a slide ends wherever the approach has got to.
    EXPECT_LT(m.currentLeft, -650 + 0.025f * 700);
    EXPECT_GE(m.currentLeft, -650);
    s.frames(10);
    EXPECT_EQ(m.curPage, 2) << "a key pressed during the slide is not kept";
    EXPECT_FALSE(m.isMovingLevel);
}

TEST_F(LevelSelectScreen, APageButtonPressedDuringASlideIsCarriedOutAfterIt) {
    LevelSelect s(700, 400);
    const LevelManager& m = s.open();
    // At 700 x 400 a page button is 28 pixels wide, 4 % of the width, and centred on height 200.
    // The next button covers x from 672 to 700 and the previous one from 0 to 28, so both presses
    // in this test land inside.
    s.press({680, 200}); // next page
    s.frame();
    ASSERT_TRUE(m.isMovingLevel);
    ASSERT_EQ(m.curPage, 2);
    const double start = s.world.time().time;
    // Previous page, shown now that page 2 is on its way; pressed once world 4's card has gone by.
    s.frames(85);
    s.press({20, 200});
    // A button pressed during a slide is kept in direct, unlike an arrow key, which is dropped.
    // The page number changes only when the request is carried out.
    EXPECT_EQ(m.direct, 1) << "waits for the slide to stop";
    EXPECT_EQ(m.curPage, 2);
    while (m.isMovingLevel)
        s.frame();
    // The clock was read a couple of frames after the slide began, so up to two frames may be
    // lacking from the full two seconds.
    EXPECT_GE(s.world.time().time - start, 2.0 - 2.0 / 60);
    s.frame();
    EXPECT_EQ(m.curPage, 1) << "carried out once the first slide stopped";
    EXPECT_TRUE(m.isMovingLevel);
    EXPECT_EQ(m.direct, 0);
    // 130 frames are about 2.17 s, enough for the second slide. It approaches its goal without
    // quite reaching it, so the result is checked as a range just below the right limit.
    s.frames(130);
    EXPECT_FALSE(m.isMovingLevel);
    EXPECT_GT(m.currentLeft, 40.0f);
    EXPECT_LE(m.currentLeft, m.limitRight);
}

TEST_F(LevelSelectScreen, ArrowKeysOnTheDesktop) {
    struct Case {
        bool stagePage;
        // Each press is a set of keys going down together.
        std::vector<std::vector<Key>> presses;
        int page;
    };
    // On the world page the right arrow shows the previous page; on a stage page the next one.
    // Pressed together, the left arrow wins.
    const std::vector<Case> cases{
        {false, {{Key::right}}, 1},
        {false, {{Key::left}}, 2},
        {false, {{Key::left, Key::right}}, 2},
        {false, {{Key::up}}, 1},
        {true, {{Key::right}}, 1},
        {true, {{Key::right}, {Key::right}}, 2},
        {true, {{Key::left}}, 0},
        {true, {{Key::right}, {Key::left, Key::right}}, 0},
    };
    for (const Case& c : cases)
        for (bool phone : {false, true}) {
            // Every row runs on the desktop and on a phone with the same key events, so the phone
            // runs show that arrow keys leave the page alone there.
            LevelSelect s(700, 400, false, phone);
            LevelManager& m = s.open();
            if (c.stagePage) {
                // One tile per page gives the arrows pages to move between, and it has to be set
                // before the world opens.
                m.numberItemPerRow = m.numberRowPerPage = 1;
                s.openWorld(0);
                ASSERT_EQ(m.currentChoose, ChooseLevel::SubLevel);
            }
            for (const auto& keys : c.presses)
                s.key(keys);
            const std::string what = std::string(c.stagePage ? "stage" : "world") + " page, " +
                                     std::to_string(c.presses.size()) + " presses" +
                                     (phone ? " on a phone" : "");
            // Phones page by swipes only.
            if (c.stagePage)
                EXPECT_EQ(m.currentSubLevelPage, phone ? 0 : c.page) << what;
            else
                EXPECT_EQ(m.curPage, phone ? 1 : c.page) << what;
        }
}

namespace {

// Pixels of a screenshot, opaque.
struct Shot {
    engine::Image image;
    // Coordinates are cut to whole pixels and the alpha byte is forced to FF, so the result
    // compares directly with the opaque colour constants.
    std::uint32_t at(float x, float y) const {
        return image.at(static_cast<int>(x), static_cast<int>(y)) | 0xFF;
    }
    std::uint32_t centre(Rect r) const { return at(r.x + r.width / 2, r.y + r.height / 2); }
    // Pixels inside r (and the screen) close to a colour; text is smoothed at its edges.
    int count(Rect r, engine::Color c) const {
        // Each channel may differ by less than 0.2, about 51 of 255 steps. That is tight enough to
        // keep pure green text apart from the green marker: its 0xC0 is 0.75, which is 0.25 away
        // from 1.
        auto near = [](std::uint32_t v, float want) {
            return std::abs(static_cast<float>(v) / 255 - want) < 0.2f;
        };
        int n = 0;
        // The rectangle is clipped to the picture first, so one that hangs over the edge counts
        // only the pixels that exist, and one wholly outside gives 0.
        for (int y = std::max(0, static_cast<int>(r.y));
             y < std::min(image.height, static_cast<int>(r.y + r.height)); ++y)
            for (int x = std::max(0, static_cast<int>(r.x));
                 x < std::min(image.width, static_cast<int>(r.x + r.width)); ++x) {
                const std::uint32_t p = image.at(x, y);
                n += near(p >> 24, c.r) && near(p >> 16 & 0xFF, c.g) && near(p >> 8 & 0xFF, c.b);
            }
        return n;
    }
};

// Three frames: fonts of new sizes are baked before the next frame and shown at their size after it.
Shot drawn(LevelSelect& s) {
    s.frames(3);
    return {s.renderer->capture()};
}

} // namespace

TEST_F(LevelSelectScreen, FreshInstallDrawing) {
    LevelSelect s(1280, 720, true);
    ASSERT_TRUE(s.renderer->ok()) << s.renderer->error();
    const LevelManager& m = s.open();
    // Taken with no stored progress, so world 1 is the only one with an unlocked marker and a
    // written count. The world numbers are drawn for locked worlds too.
    Shot shot = drawn(s);
    for (int i = 0; i < 4; ++i) {
        const auto r = LevelManager::LevelIconLayout(m.currentLeft, m.levelButtonWidth, 720, i);
        const std::string world = "world " + std::to_string(i + 1);
        EXPECT_EQ(shot.centre(r.marker), i == 0 ? unlockedMarker : lockedMarker) << world;
        // Only world 1 has its count, "1/3" (written left of the world number, which starts mid-icon).
        const Rect countLeft{r.count.x, r.count.y, r.icon.width / 2 - 10, r.count.height};
        if (i == 0)
            EXPECT_GT(shot.count(countLeft, green), 20) << world;
        else
            EXPECT_EQ(shot.count(countLeft, green), 0) << world;
        EXPECT_GT(shot.count(r.number, {1, 1, 1, 1}), 20) << world << "'s number";
    }
    EXPECT_EQ(shot.centre(LevelManager::NextPageButtonRect(1280, 720)), nextButton);
    EXPECT_EQ(shot.centre(LevelManager::PreviousPageButtonRect(1280, 720)), levelBackground)
        << "no previous page";
    EXPECT_EQ(shot.centre(LevelManager::LevelBackButtonRect(720)), backButton);

    s.openWorld(0);
    shot = drawn(s);
    // Samples 6 pixels in from the bottom left corner, where the tile's own colour shows, away
    // from the number and the stars drawn over the middle.
    auto corner = [&](Rect t) { return shot.at(t.x + 6, t.y + t.height - 6); };
    EXPECT_EQ(corner(s.tile(0)), worldTile(1)) << "stage 1 shows world 1's tile";
    EXPECT_EQ(corner(s.tile(1)), lockedTile);
    EXPECT_EQ(corner(s.tile(2)), lockedTile);
    EXPECT_EQ(shot.centre(s.tile(3)), stageBackground) << "world 1 has three stages";
    EXPECT_GT(shot.count(s.tile(0), {1, 1, 1, 1}), 50) << "stage number 1";
    EXPECT_EQ(shot.count(s.tile(1), {1, 1, 1, 1}), 0) << "no number on a locked tile";
    const auto tile1 = LevelManager::SubLevelTileLayout({160, m.dX, m.dY}, m.currentSubLevelLeft, 0, 0);
    // Where the first star would be, the tile itself shows through. That tells "no result" apart
    // from a result of zero, which would be expected to show dark stars.
    EXPECT_EQ(shot.centre(tile1.stars[0]), worldTile(1)) << "no stars before a stage is recorded";
    EXPECT_EQ(shot.count(tile1.score, {1, 0, 0, 1}), 0) << "and no score";
    EXPECT_EQ(shot.centre(LevelManager::PageDotRect(1280, 720, 160, 1, 0)), shownDot);
    EXPECT_EQ(shot.centre(LevelManager::SubLevelBackButtonRect(720)), backButton);
}

TEST_F(LevelSelectScreen, RecordedResultsDrawing) {
    // Stage 1_1 completed with 2 stars and 1200 points.
    LevelSelect s(1280, 720, true);
    ASSERT_TRUE(s.renderer->ok()) << s.renderer->error();
    s.prefs.setString("Star_Number", "2");
    s.prefs.setString("Score_Number", "1200");
    s.prefs.setString("Sublevel_Unlocked", "2,0,0,0,0,0,0,0");
    const LevelManager& m = s.open();
    // Stage 1 has a stored result and stage 2 is only unlocked, so one screenshot covers both
    // kinds of tile, with the locked stage 3 beside them.
    s.openWorld(0);
    const Shot shot = drawn(s);
    const auto tile1 = LevelManager::SubLevelTileLayout({160, m.dX, m.dY}, m.currentSubLevelLeft, 0, 0);
    EXPECT_EQ(shot.centre(tile1.stars[0]), starOn);
    EXPECT_EQ(shot.centre(tile1.stars[1]), starOn);
    EXPECT_EQ(shot.centre(tile1.stars[2]), starOff);
    // The search area starts at the score's corner but is 100 x 40, larger than the 32 x 32
    // rectangle of the layout, so digits that run past that rectangle are counted as well.
    EXPECT_GT(shot.count({tile1.score.x, tile1.score.y, 100, 40}, {1, 0, 0, 1}), 30) << "the red score 1200";
    auto corner = [&](Rect t) { return shot.at(t.x + 6, t.y + t.height - 6); };
    EXPECT_EQ(corner(s.tile(1)), worldTile(1)) << "stage 2 is unlocked";
    EXPECT_EQ(corner(s.tile(2)), lockedTile);
    const auto tile2 = LevelManager::SubLevelTileLayout({160, m.dX, m.dY}, m.currentSubLevelLeft, 1, 0);
    EXPECT_EQ(shot.centre(tile2.stars[0]), worldTile(1)) << "stage 2 has no result yet";
}

TEST_F(LevelSelectScreen, ScreensUpTo480WideUseTheSmallSkin) {
    struct Case {
        int W, H;
        bool small;
    };
    // 480 and 481 are the two sides of the limit, and only the width decides. World 1 always has a
    // count to draw, so one of the two colours must appear, and both are checked to show that the
    // skins never mix.
    for (const Case& c :
         std::vector<Case>{{480, 320, true}, {400, 240, true}, {481, 320, false}, {800, 480, false}}) {
        LevelSelect s(c.W, c.H, true);
        ASSERT_TRUE(s.renderer->ok()) << s.renderer->error();
        const LevelManager& m = s.open();
        const Shot shot = drawn(s);
        const Rect count = LevelManager::LevelIconLayout(m.currentLeft, m.levelButtonWidth, c.H, 0).count;
        const std::string what = std::to_string(c.W) + " wide";
        EXPECT_EQ(shot.count(count, magenta) > 5, c.small) << what;
        EXPECT_EQ(shot.count(count, green) > 5, !c.small) << what;
    }
}

TEST_F(LevelSelectScreen, MissingPicturesDrawNothingAndNeverCrash) {
    LevelSelect s(1280, 720, true);
    ASSERT_TRUE(s.renderer->ok()) << s.renderer->error();
    // The manager is added directly instead of through open(), which would fill in the pictures.
    // It then has to be stored in the harness by hand, because openWorld and tile read their
    // positions from it.
    LevelManager& m = s.world.create("Levels").add<LevelManager>();
    m.levelIcons.resize(2);
    s.manager = &m;
    s.frames(2);
    s.openWorld(1);
    ASSERT_EQ(m.currentChoose, ChooseLevel::SubLevel);
    const Shot shot = drawn(s);
    // The point (640, 700) lies below the last row of tiles, which ends at 660, so it shows the
    // bare screen. An equal colour at the tile's centre means nothing was painted there.
    EXPECT_EQ(shot.centre(s.tile(0)), shot.at(640, 700)) << "no tile pictures, no background: nothing drawn";
}

TEST_F(LevelSelectScreen, AResizedScreenShowsTheCardsOfAStartAtThatSize) {
    // The first screen starts at the large size and supplies the expected numbers; the second
    // starts small, moves to page 2 and is then enlarged. Both worlds are alive together, but the
    // values compared belong to each manager.
    LevelSelect fresh(1920, 1080);
    const LevelManager& want = fresh.open();
    LevelSelect s(1280, 720);
    LevelManager& m = s.open();
    s.key({Key::left});
    s.frames(120);
    ASSERT_EQ(m.curPage, 2);
    // Made fullscreen on the second page.
    s.world.screen().width = 1920;
    s.world.screen().height = 1080;
    s.frames(1);
    EXPECT_FLOAT_EQ(m.levelButtonWidth, want.levelButtonWidth);
    // The strip must stand exactly on page 2 of the new size, measured in new icon widths. Scaling
    // the old position would not do, because a finished slide stops slightly short of its page.
    EXPECT_FLOAT_EQ(m.currentLeft, want.currentLeft - LevelManager::levelSlideWidths * want.levelButtonWidth);
    EXPECT_EQ(m.curPage, 2);
}

TEST_F(LevelSelectScreen, TheCountIsDrawnWholeInItsPlaceAtEverySize) {
    for (const auto& [W, H] : {std::pair{800, 480}, {1280, 720}, {1920, 1080}}) {
        const std::string at = std::to_string(W) + "x" + std::to_string(H);
        LevelSelect s(W, H, true);
        ASSERT_TRUE(s.renderer->ok()) << s.renderer->error();
        const LevelManager& m = s.open();
        const Shot shot = drawn(s);
        const auto r = LevelManager::LevelIconLayout(m.currentLeft, m.levelButtonWidth, H, 0);
        // Green is the count's own colour, and no other picture on the page comes close enough to
        // be counted with it. Equal totals for the small rectangle and the whole icon therefore
        // mean that no part of the text sticks out.
        const int inside = shot.count(r.count, green);
        EXPECT_GT(inside, 5) << at;
        EXPECT_EQ(shot.count(r.icon, green), inside) << at << ": none of it outside its place";
        EXPECT_EQ(shot.centre(LevelManager::NextPageButtonRect(W, H)), nextButton) << at;
    }
}
