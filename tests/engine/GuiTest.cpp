/*
 * Runs immediate-mode GUI code inside whole frames of a small world and compares what it returns
 * or draws with fixed results. A test gives the probe a body and then steps frames, each with its
 * own injected input, and the body records what it saw in locals of the test. The skin tests write
 * JSON into a temporary asset folder and check the loaded styles or the exact error text. The last
 * test draws with a software renderer and reads pixels back from a capture.
 */
#include "engine/ui/Gui.hpp"

#include "engine/art/PixelArt.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/Assets.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/GuiSkin.hpp"
#include "engine/ui/Ui.hpp"
#include "engine/ui/UiRect.hpp"
#include "support/InputInjector.hpp"
#include "support/SoftwareScreen.hpp"
#include "support/TestWorld.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace engine;
using testing_support::TempAssets;

namespace {

// Runs a GUI body from its onGui hook.
class GuiProbe : public Script {
public:
    // May be left empty, in which case the hook makes no GUI calls. Bodies capture locals of the
    // test by reference, so those must outlive the last frame.
    std::function<void(Gui&)> body;

protected:
    void onGui() override {
        if (body)
            body(*world().service<Gui>());
    }
};

using testing_support::Injector;

// A world with the UI system (and a renderer when a screen is given) and a GUI probe.
struct GuiWorld {
    explicit GuiWorld(const std::filesystem::path& assets = {}, std::optional<RendererOptions> screen = {})
        : world(assets) {
        world.setService<Input>(&input);
        if (screen)
            renderer = &world.addSystem<Renderer>(world, *screen);
        // The renderer pointer must be set by now, because the injector is told here whether the
        // world runs without one.
        injector = &world.addSystem<Injector>(input, renderer == nullptr);
        world.addSystem<Ui>(world);
        probe = &world.create("Probe").add<GuiProbe>();
    }
    // The input is handed over before the world steps, so it belongs to this very frame. The
    // default is an empty function, for a frame without input.
    void frame(std::function<void(Input&)> inject = {}) {
        injector->next = std::move(inject);
        // A fixed step of a sixtieth of a second keeps the frames independent of the real clock.
        world.frame(1.0 / 60);
    }
    // Declared before the world, which holds a pointer to it. Members are destroyed in reverse
    // order, so the world goes first.
    Input input;
    World world;
    Renderer* renderer = nullptr;
    Injector* injector = nullptr;
    GuiProbe* probe = nullptr;
};

// The colour is written as 0xRRGGBBAA, so 0x00FF00FF is opaque green.
std::shared_ptr<const Sprite> solid(int w, int h, std::uint32_t rgba) {
    auto s = std::make_shared<Sprite>();
    s->width = w;
    s->height = h;
    s->pixels.assign(static_cast<std::size_t>(w * h), rgba);
    return s;
}

} // namespace

TEST(Gui, ScaleModesPlaceThePicture) {
    struct Case {
        Rect area;
        Vec2 image;
        ScaleMode mode;
        // Holds the rectangle drawn on the screen, then the part of the image shown in it as
        // fractions: left, top, width and height.
        ImagePlacement expected;
    };
    const Rect wide{0, 0, 200, 100}, tall{10, 20, 100, 200};
    // Fitting takes the smaller of the two scales: 400x100 in 200x100 gives 0.5, so the picture is
    // 200x50 and is centred with 25 pixels above and below. Cropping takes the larger: 100x100 in
    // 200x100 gives 2, so the picture would be 200x200, and the middle half of its height is
    // shown, from 0.25 on. An image of no size has no scale and gets the whole area.
    const std::vector<Case> cases{
        {wide, {100, 100}, ScaleMode::stretchToFill, {wide, {0, 0, 1, 1}}},
        {wide, {100, 100}, ScaleMode::scaleToFit, {{50, 0, 100, 100}, {0, 0, 1, 1}}},
        {wide, {100, 100}, ScaleMode::scaleAndCrop, {wide, {0, 0.25f, 1, 0.5f}}},
        {wide, {400, 100}, ScaleMode::scaleToFit, {{0, 25, 200, 50}, {0, 0, 1, 1}}},
        {wide, {400, 100}, ScaleMode::scaleAndCrop, {wide, {0.25f, 0, 0.5f, 1}}},
        {tall, {100, 100}, ScaleMode::scaleToFit, {{10, 70, 100, 100}, {0, 0, 1, 1}}},
        {tall, {100, 100}, ScaleMode::scaleAndCrop, {tall, {0.25f, 0, 0.5f, 1}}},
        {wide, {2, 1}, ScaleMode::scaleAndCrop, {wide, {0, 0, 1, 1}}},
        {wide, {0, 0}, ScaleMode::scaleToFit, {wide, {0, 0, 1, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeImage(c.area, c.image, c.mode), c.expected)
            << "image " << c.image.x << "x" << c.image.y << " mode " << static_cast<int>(c.mode);
}

TEST(Gui, ButtonIsPressedInThePassOfTheReleaseThatStartedInsideIt) {
    using Inject = std::function<void(Input&)>;
    // The button covers 50 to 150 on both axes, so (140, 60) is still in it and x = 300 is not.
    const Vec2 inside{100, 100}, alsoInside{140, 60}, outside{300, 100};
    // Each helper returns a function that runs later, inside a frame, so the point is captured by
    // value. All use touch 0, which makes the phases one finger's gesture.
    auto down = [](Vec2 at) { return [at](Input& in) { in.injectTouch(0, TouchPhase::began, at); }; };
    auto move = [](Vec2 at) { return [at](Input& in) { in.injectTouch(0, TouchPhase::moved, at); }; };
    auto up = [](Vec2 at) { return [at](Input& in) { in.injectTouch(0, TouchPhase::ended, at); }; };
    struct Case {
        const char* what;
        std::vector<Inject> frames;
        // The frames, counted from 1, in which the button returned true.
        std::vector<int> pressedIn;
    };
    // Both the start and the release must lie in the button. Moving about within it changes
    // nothing, while sliding out before the release, or in after a start outside, gives no press.
    const std::vector<Case> cases{
        {"tap", {down(inside), up(inside)}, {2}},
        {"down and up in one frame",
         {[&](Input& in) {
             down(inside)(in);
             up(alsoInside)(in);
         }},
         {1}},
        {"held for a while", {down(inside), move(alsoInside), {}, up(alsoInside)}, {4}},
        {"slid out", {down(inside), move(outside), up(outside)}, {}},
        {"slid in", {down(outside), move(inside), up(inside)}, {}},
        {"mouse click",
         {[&](Input& in) { in.injectMouseButton(true, inside); },
          [&](Input& in) { in.injectMouseButton(false, inside); }},
         {2}},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps a touch of the previous one from carrying over.
        GuiWorld g;
        std::vector<int> pressed;
        int frame = 0;
        g.probe->body = [&](Gui& gui) {
            if (gui.button({50, 50, 100, 100}, "Go", GuiStyle{}))
                pressed.push_back(frame);
        };
        for (const Inject& inject : c.frames) {
            ++frame;
            g.frame(inject);
        }
        // One more frame without input shows a press that comes late or is repeated, under a frame
        // number that no case expects.
        ++frame;
        g.frame();
        EXPECT_EQ(pressed, c.pressedIn) << c.what;
    }

    // Overlapping buttons: one release presses the first drawn only.
    GuiWorld g;
    // The touch at (100, 100) lies in both buttons, which cover 50 to 150 and 60 to 160. A press
    // counts as 1, so a second one would show in the sums.
    int first = 0, second = 0;
    g.probe->body = [&](Gui& gui) {
        first += gui.button({50, 50, 100, 100}, "A", GuiStyle{});
        second += gui.button({60, 60, 100, 100}, "B", GuiStyle{});
    };
    g.frame(down(inside));
    g.frame(up(inside));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST(Gui, APassThatTakesTheMenuKeysPressesTheFocusedButtonOnTheScreenAndItsBackButton) {
    GuiWorld g;
    // No renderer sets a size here, so the test does. The button at x = 900 then lies past the
    // right edge at 800.
    g.world.screen().width = 800;
    g.world.screen().height = 600;
    std::vector<std::string> pressed;
    // Captured by reference, so changing it later changes what the following passes ask for.
    bool sideways = true;
    // A row of three buttons, one of them off the screen, and a back button under them.
    g.probe->body = [&](Gui& gui) {
        // The argument decides whether Left and Right move the focus or stay with the pass.
        gui.takeMenuKeys(sideways);
        for (auto [name, x] : {std::pair{"A", 100.0f}, {"B", 300.0f}, {"Off", 900.0f}})
            if (gui.button({x, 100, 100, 100}, name, GuiStyle{}))
                pressed.push_back(name);
        if (gui.backButton({100, 400, 100, 50}, "Back", GuiStyle{}))
            pressed.push_back("Back");
    };
    // Press and release take a frame each, so the same key pressed again counts as a new press.
    auto key = [&](Key k) {
        g.frame([k](Input& in) { in.injectKey(k, true); });
        g.frame([k](Input& in) { in.injectKey(k, false); });
    };
    g.frame();
    key(Key::enter); // the first button has the focus from the start
    key(Key::right); // shows it
    key(Key::right);
    key(Key::enter);
    key(Key::right); // nothing on the screen further right
    key(Key::space);
    key(Key::escape);
    // Enter presses A, the first Right only makes the focus visible, and the second moves it to B.
    // The third finds no button on the screen, so Space presses B again. Escape presses the back
    // button and leaves the focus where it was.
    EXPECT_EQ(pressed, (std::vector<std::string>{"A", "B", "B", "Back"}));

    // A pass that keeps left and right for itself moves with Tab only.
    pressed.clear();
    sideways = false;
    g.frame(); // the pass drawn last decides for the next frame's keys
    key(Key::left);
    key(Key::enter);
    key(Key::tab);
    key(Key::enter);
    // Left does nothing, so Enter presses B, which still has the focus. Tab then passes over the
    // button off the screen and reaches Back.
    EXPECT_EQ(pressed, (std::vector<std::string>{"B", "Back"}));
}

TEST(Gui, SkinFilesGiveNamedStyles) {
    TempAssets assets;
    // The first style names a base that is written after it. Colours appear both as hex text and
    // as a list of numbers, and padding both as one number for every side and as left, right, top
    // and bottom.
    assets.write("Skins/Levels.json", R"({"styles": {
        "trans_button": {"base": "plain", "alignment": "middleCenter", "hover": {"backgroundColor": "#ffffff20"}},
        "plain": {"fontSize": 20, "textColor": "#102030", "padding": 4},
        "label_unlocked": {"font": "Fonts/DejaVuSans", "fontSize": 24, "bold": true, "textColor": [1, 1, 1],
                           "alignment": "middleCenter", "padding": [1, 2, 3, 4], "wordWrap": true}
    }})");
    World world(assets.root());
    std::string error;
    auto skin = GuiSkin::loadAsset(world.assets(), "Skins/Levels", error);
    ASSERT_TRUE(skin) << error;
    const GuiStyle* trans = skin->find("trans_button");
    const GuiStyle* label = skin->find("label_unlocked");
    ASSERT_TRUE(trans && label);
    EXPECT_EQ(trans->pixelSize(), 20) << "from its base";
    // The colour is given without alpha, which then becomes 1. Each pair of hex digits is divided
    // by 255.
    EXPECT_EQ(trans->normal.textColor, (Color{0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1}));
    EXPECT_EQ(trans->alignment, TextAnchor::middleCenter);
    EXPECT_EQ(trans->normal.backgroundColor.a, 0) << "transparent unless set";
    ASSERT_TRUE(trans->hover);
    EXPECT_EQ(trans->hover->textColor, trans->normal.textColor) << "a state starts as the normal one";
    EXPECT_FALSE(trans->active);
    // Addresses are compared, so state() must return the hover style itself and not a copy.
    EXPECT_EQ(&trans->state(true, true), &*trans->hover) << "pressed without an active state looks hovered";
    EXPECT_EQ(trans->padding.left, 4);
    EXPECT_TRUE(label->bold && label->wordWrap);
    EXPECT_EQ(label->pixelSize(), 24);
    EXPECT_EQ(label->padding.bottom, 4);
    ASSERT_TRUE(label->font);
    EXPECT_EQ(label->font->path, "Fonts/DejaVuSans");
    // This compares pointers: the second load must hand out the same skin object, not an equal
    // one.
    EXPECT_EQ(GuiSkin::loadAsset(world.assets(), "Skins/Levels", error), skin) << "loaded once";
}

TEST(Gui, TheGamesSkinsLoad) {
    // Reads the game's real asset folder, whose place comes from a macro, so a mistake in a
    // shipped skin fails here.
    World world(std::filesystem::path(EW_SOURCE_DIR) / "Assets");
    for (const char* path : {"Skins/Default", "Skins/Levels", "Skins/Levels480"}) {
        std::string error;
        auto skin = GuiSkin::loadAsset(world.assets(), path, error);
        ASSERT_TRUE(skin) << error;
        // The default skin isn't required to have these two styles.
        if (std::string(path) != "Skins/Default") {
            EXPECT_TRUE(skin->find("trans_button") && skin->find("label_unlocked")) << path;
        }
    }
}

TEST(Gui, BrokenSkinsAreRefusedWithTheirProblem) {
    struct Case {
        const char* text;
        std::string message;
    };
    // The common start of the expected messages. After it comes the path of the style, or "(file)"
    // when the problem lies outside any style.
    const std::string f = "Skins/Bad.json: ";
    // Texts are compared whole, so rewording a message means changing it here too. Keys are
    // case-sensitive, which makes "fontsize" unknown, and a refused value is quoted as the parsed
    // number, so 1e9 comes back as 1000000000.0. The last text is cut off, and its empty message
    // means that only the start of the error is checked.
    const std::vector<Case> cases{
        {R"({"styles": {"a": {"fontsize": 3}}})", f + "styles/a: unknown key \"fontsize\" in a style"},
        {R"({"styles": {"a": {"textColor": "red"}}})",
         f + "styles/a: textColor: expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"red\""},
        {R"({"styles": {"a": {"normal": {"textColour": "#000000"}}}})",
         f + "styles/a: unknown key \"textColour\" in normal"},
        {R"({"styles": {"a": {"base": "b"}}})", f + "styles/a: base \"b\" is no style of this skin"},
        {R"({"styles": {"a": {"base": "a"}}})", f + "styles/a: style \"a\" is its own base"},
        {R"({"styles": {"a": {"alignment": "middle"}}})",
         f + "styles/a: alignment: expected one of \"upperLeft\", \"upperCenter\", \"upperRight\", "
             "\"middleLeft\", "
             "\"middleCenter\", \"middleRight\", \"lowerLeft\", \"lowerCenter\", \"lowerRight\", got "
             "\"middle\""},
        {R"({"styles": {"a": {"font": "Fonts/Nope"}}})",
         f + "styles/a: font: no font \"Fonts/Nope\" (looked for Fonts/Nope.ttf)"},
        {R"({"styles": {"a": {"padding": [1, 2]}}})",
         f + "styles/a: padding: expected pixels from 0 to 1000, or [left, right, top, bottom] of them, got "
             "[1,2]"},
        {R"({"styles": {"a": {"padding": -4}}})", f + "styles/a: padding: expected pixels from 0 to 1000, or "
                                                      "[left, right, top, bottom] of them, got -4"},
        {R"({"styles": {"a": {"padding": [0, 0, 0, 1e9]}}})",
         f + "styles/a: padding: expected pixels from 0 to 1000, or [left, right, top, bottom] of them, got "
             "[0,0,0,1000000000.0]"},
        {R"({"styles": []})", f + "(file): styles: expected an object of named styles, got a list"},
        {R"([1])", f + "(file): expected a skin (an object), got a list"},
        {R"({"styles": {)", ""},
    };
    for (const Case& c : cases) {
        TempAssets assets;
        assets.write("Skins/Bad.json", c.text);
        World world(assets.root());
        std::string error;
        EXPECT_FALSE(GuiSkin::loadAsset(world.assets(), "Skins/Bad", error)) << c.text;
        if (c.message.empty()) {
            // A search from the end that may only match at position 0 is a test for a prefix.
            EXPECT_EQ(error.rfind("Skins/Bad.json", 0), 0u) << error;
        } else {
            EXPECT_EQ(error, c.message) << c.text;
        }
    }
    TempAssets assets;
    World world(assets.root());
    std::string error;
    EXPECT_FALSE(GuiSkin::loadAsset(world.assets(), "Skins/Missing", error));
    EXPECT_EQ(error, "no skin \"Skins/Missing\" (looked for Skins/Missing.json)");
    EXPECT_FALSE(GuiSkin::loadAsset(world.assets(), "Skins/../../etc/passwd", error));
    // The path is reported with its extension already added.
    EXPECT_EQ(error, "asset path \"Skins/../../etc/passwd.json\" must not leave the content folder");
}

TEST(Gui, StylesComeFromTheSkinInUseThenTheDefaultSkin) {
    TempAssets assets;
    assets.write("Skins/Default.json",
                 R"({"styles": {"button": {"fontSize": 11}, "label": {"fontSize": 12}}})");
    assets.write("Skins/Big.json", R"({"styles": {"button": {"fontSize": 30}}})");
    GuiWorld g(assets.root());
    std::string error;
    auto big = GuiSkin::loadAsset(g.world.assets(), "Skins/Big", error);
    ASSERT_TRUE(big) << error;
    std::vector<int> sizes;
    // One pass records four sizes. The default skin gives 11 for the button, the big skin then
    // gives 30, the label it lacks comes from the default skin as 12, and a style in neither skin
    // has the built-in size. The second frame must repeat them, although the first ended with the
    // big skin set.
    g.probe->body = [&](Gui& gui) {
        sizes.push_back(gui.style("button").pixelSize());
        gui.setSkin(big);
        sizes.push_back(gui.style("button").pixelSize());
        sizes.push_back(gui.style("label").pixelSize());
        sizes.push_back(gui.style("nothing").pixelSize());
    };
    g.frame();
    g.frame();
    EXPECT_EQ(sizes, (std::vector<int>{11, 30, 12, GuiStyle::defaultFontSize, 11, 30, 12,
                                       GuiStyle::defaultFontSize}))
        << "every pass starts with the default skin";
}

// Drawing for real: the software renderer of SDL's dummy video driver, 320 x 240.
TEST(Gui, CanvasesAndTheGuiPassDrawOverTheWorld) {
    const RendererOptions options = testing_support::softwareScreen(320, 240);
    GuiWorld g({}, options);
    Renderer& renderer = *g.renderer;
    ASSERT_TRUE(renderer.ok()) << renderer.error();

    Object& canvas = g.world.create("Canvas");
    canvas.add<Canvas>();
    Object& box = g.world.create("Box", &canvas);
    auto& rect = box.add<UiRect>();
    // With anchors and pivot at the corner, the position is the distance from the canvas's
    // bottom-left to the box's. The box covers x 10 to 50 and, counted upwards, y 10 to 40.
    rect.anchorMin = rect.anchorMax = rect.pivot = {0, 0};
    rect.anchoredPosition = {10, 10};
    rect.sizeDelta = {40, 30};
    box.add<UiImage>().color = {1, 0, 0, 1};
    const auto green = solid(4, 4, 0x00FF00FF);
    g.probe->body = [&](Gui& gui) {
        gui.drawTexture({100, 20, 40, 40}, green);
        GuiStyle big;
        big.fontSize = 40;
        big.bold = true;
        big.normal.textColor = {1, 1, 1, 1};
        gui.label({160, 100, 150, 60}, "Hi 88", big);
    };
    // The label's size is baked before the second frame; the third shows it at its size.
    for (int i = 0; i < 3; ++i)
        g.frame();
    const engine::Image shot = renderer.capture();
    // Alpha is forced to full, so only the colours are compared.
    auto at = [&](int x, int y) { return shot.at(x, y) | 0xFF; };
    // The capture counts rows from the top and the canvas from the bottom, so a height of 25 is
    // row 215.
    EXPECT_EQ(at(30, 240 - 25), 0xFF0000FFu) << "the canvas image, 10 pixels up from the bottom-left";
    EXPECT_EQ(at(120, 40), 0x00FF00FFu) << "the GUI texture";
    int lit = 0;
    // Counts the pure white pixels in the label's rectangle. Blended edges of the letters don't
    // count, and the limit is low because the exact number depends on how the font is drawn.
    for (int y = 100; y < 160; ++y)
        for (int x = 160; x < 310; ++x)
            lit += at(x, y) == 0xFFFFFFFFu;
    EXPECT_GT(lit, 100) << "the label's white text";

    // The overlay opens with F1 and draws its window at the top-left.
    const std::uint32_t before = at(15, 15);
    g.frame([](Input& in) { in.injectKey(Key::f1, true); });
    EXPECT_NE(renderer.capture().at(15, 15) | 0xFF, before);
}
