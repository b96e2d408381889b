#include "engine/ui/Ui.hpp"

#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/UiRect.hpp"
#include "support/SoftwareScreen.hpp"
#include "support/TestWorld.hpp"

#include <SDL.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using testing_support::TempAssets;

namespace {

// A scene script with an operation for buttons to call.
class UiTestMenu : public Script {
public:
    int loads = 0;
    void LoadLevels() { ++loads; }
};

// Writes down the pointer events it gets: "d0" is a down of pointer 0, "m0" a drag, "u0" an up.
class PointerLog : public Script, public PointerTarget {
public:
    std::vector<std::string> events;
    void onPointerDown(const PointerEvent& e) override {
        events.push_back("d" + std::to_string(e.pointerId));
    }
    void onDrag(const PointerEvent& e) override { events.push_back("m" + std::to_string(e.pointerId)); }
    void onPointerUp(const PointerEvent& e) override { events.push_back("u" + std::to_string(e.pointerId)); }
};

using Events = std::vector<std::string>;

// A world with input and the UI system but no renderer, on an 800 x 600 screen. A canvas there has
// its centre at screen (400, 300); an element at anchoredPosition (x, y) of size (w, h) covers screen
// x from 400 + x - w / 2 and y from 300 - y - h / 2.
struct UiWorld {
    explicit UiWorld(const std::filesystem::path& assets = {}) : world(assets) {
        world.screen().width = 800;
        world.screen().height = 600;
        input.setScreenSize(800, 600);
        world.setService<Input>(&input);
        ui = &world.addSystem<Ui>(world);
    }
    // One frame whose input is what inject does.
    void frame(const std::function<void(Input&)>& inject = {}) {
        input.beginFrame();
        if (inject)
            inject(input);
        world.frame(1.0 / 60);
    }
    void touch(int finger, TouchPhase phase, Vec2 at) {
        frame([&](Input& in) { in.injectTouch(finger, phase, at); });
    }
    Canvas& canvas(int sortingOrder = 0) {
        auto& c = world.create("Canvas").add<Canvas>();
        c.sortingOrder = sortingOrder;
        return c;
    }
    // An element with a UiRect and a raycast-target image.
    Object& element(Object& parent, const std::string& name, Vec2 at, Vec2 size) {
        Object& o = world.create(name, &parent);
        auto& r = o.add<UiRect>();
        r.anchoredPosition = at;
        r.sizeDelta = size;
        o.add<UiImage>();
        return o;
    }

    Input input;
    World world;
    Ui* ui = nullptr;
};

void expectNear(Rect got, Rect want) {
    EXPECT_NEAR(got.x, want.x, 1e-3);
    EXPECT_NEAR(got.y, want.y, 1e-3);
    EXPECT_NEAR(got.width, want.width, 1e-3);
    EXPECT_NEAR(got.height, want.height, 1e-3);
}

SDL_Event textEvent(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    return e;
}

SDL_Event keyEvent(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    return e;
}

} // namespace

ENGINE_REGISTER(UiTestMenu) {
    t.operation("LoadLevels", &UiTestMenu::LoadLevels);
}

TEST(Ui, ButtonBoundInSceneFileClicksOnReleaseOverItself) {
    TempAssets assets;
    // The button covers screen (300, 250)-(500, 350); its label lies over it and must not take the press.
    assets.write("Scenes/Main Menu.json", R"({"objects": [
        {"name": "Menu", "components": [{"type": "UiTestMenu"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Play", "components": [
                {"type": "UiRect", "sizeDelta": [200, 100]},
                {"type": "UiImage", "color": "#336699"},
                {"type": "Button", "onClick": {"object": "Menu", "call": "UiTestMenu.LoadLevels"}}],
             "children": [{"name": "Label", "components": [
                {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                {"type": "Text", "text": "Play"}]}]}]}
    ]})");
    UiWorld u(assets.root());
    ASSERT_TRUE(u.world.loadSceneNow("Main Menu"));
    auto* menu = u.world.find<UiTestMenu>();
    auto* button = u.world.find<Button>();
    ASSERT_TRUE(menu && button);

    struct Case {
        const char* what;
        Vec2 down, up;
        bool interactable;
        int clicks;
    };
    const Vec2 inside{400, 300}, alsoInside{310, 340}, outside{600, 300};
    const std::vector<Case> cases{
        {"down and up inside", inside, alsoInside, true, 1},
        {"slid off before the release", inside, outside, true, 0},
        {"went down elsewhere", outside, inside, true, 0},
        {"not interactable", inside, inside, false, 0},
    };
    for (const Case& c : cases) {
        button->interactable = c.interactable;
        const int before = menu->loads;
        u.touch(0, TouchPhase::began, c.down);
        u.touch(0, TouchPhase::ended, c.up);
        EXPECT_EQ(menu->loads - before, c.clicks) << c.what;
    }

    // The mouse clicks it too.
    button->interactable = true;
    const int before = menu->loads;
    u.frame([&](Input& in) { in.injectMouseButton(true, inside); });
    u.frame([&](Input& in) { in.injectMouseButton(false, inside); });
    EXPECT_EQ(menu->loads - before, 1);
}

TEST(Ui, EachPointerKeepsTheElementItWentDownOn) {
    UiWorld u;
    Canvas& canvas = u.canvas();
    // Two sticks: the left covers x 150..250, the right 550..650, both y 250..350.
    Object& left = u.element(canvas.object(), "Left", {-200, 0}, {100, 100});
    Object& right = u.element(canvas.object(), "Right", {200, 0}, {100, 100});
    auto& leftLog = left.add<PointerLog>();
    auto& rightLog = right.add<PointerLog>();
    // A knob on the left stick: a press on it reaches the stick's target above it.
    u.element(left, "Knob", {0, 0}, {40, 40});

    u.frame([](Input& in) {
        in.injectTouch(0, TouchPhase::began, {200, 300});
        in.injectTouch(1, TouchPhase::began, {600, 300});
    });
    // Finger 0 wanders over the right stick, finger 1 far off the screen's elements.
    u.touch(0, TouchPhase::moved, {600, 320});
    u.touch(1, TouchPhase::moved, {50, 50});
    // A third finger presses the left stick while finger 0 still counts as holding it.
    u.touch(2, TouchPhase::began, {160, 260});
    u.frame([](Input& in) {
        in.injectTouch(1, TouchPhase::ended, {50, 50});
        in.injectTouch(0, TouchPhase::ended, {600, 320});
    });
    EXPECT_EQ(leftLog.events, (Events{"d0", "m0", "d2", "u0"}));
    EXPECT_EQ(rightLog.events, (Events{"d1", "m1", "u1"}));
}

TEST(Ui, DownGoesToTheTopmostElementUnderThePointer) {
    UiWorld u;
    // The canvas made first sorts on top; inside a canvas later siblings lie over earlier ones.
    Canvas& top = u.canvas(5);
    Canvas& bottom = u.canvas(0);
    auto& onBottom = u.element(bottom.object(), "Under", {0, 0}, {300, 300}).add<PointerLog>();
    auto& earlier = u.element(top.object(), "Earlier", {0, 0}, {100, 100}).add<PointerLog>();
    auto& later = u.element(top.object(), "Later", {20, 0}, {100, 100}).add<PointerLog>();
    // A picture that is no raycast target lets the press through.
    Object& glass = u.element(top.object(), "Glass", {0, 0}, {400, 400});
    glass.get<UiImage>()->raycastTarget = false;

    auto press = [&](Vec2 at) {
        u.touch(0, TouchPhase::began, at);
        u.touch(0, TouchPhase::ended, at);
    };
    press({400, 300}); // both top elements: the later sibling
    press({360, 300}); // only the earlier one
    press({290, 200}); // only the bottom canvas's element
    top.setEnabled(false);
    press({400, 300}); // a hidden canvas takes no pointers
    EXPECT_EQ(later.events, (Events{"d0", "u0"}));
    EXPECT_EQ(earlier.events, (Events{"d0", "u0"}));
    EXPECT_EQ(onBottom.events, (Events{"d0", "u0", "d0", "u0"}));
    EXPECT_EQ(u.ui->targetAt({700, 500}), nullptr);
}

TEST(Ui, ACanvasWaitingForRemovalTakesNoPointersFromThatMoment) {
    UiWorld u;
    Canvas& under = u.canvas(0);
    auto& below = u.element(under.object(), "Below", {0, 0}, {300, 300}).add<PointerLog>();
    // A duplicate brought in with a scene removes itself at once; it stays until its removal is due.
    Object& duplicate = u.world.create("Duplicate");
    Object& holder = u.world.create("Canvas", &duplicate);
    holder.add<Canvas>().sortingOrder = 5;
    auto& onTop = u.element(holder, "Card", {0, 0}, {300, 300}).add<PointerLog>();
    u.world.remove(duplicate, 1); // still there for the two frames of the tap, waiting for removal
    u.touch(0, TouchPhase::began, {400, 300});
    u.touch(0, TouchPhase::ended, {400, 300});
    EXPECT_TRUE(onTop.events.empty());
    EXPECT_EQ(below.events, (Events{"d0", "u0"}));
}

TEST(Ui, SliderClampsSnapsAndNotifiesChanges) {
    struct Case {
        float min, max;
        bool whole;
        float set, expected;
    };
    const std::vector<Case> cases{
        {0, 1, true, 0.6f, 1}, {0, 1, true, 0.4f, 0}, {0, 10, true, 3.5f, 4},
        {0, 10, true, -2, 0},  {0, 10, true, 12, 10}, {0, 1, false, 0.6f, 0.6f},
        {0, 1, false, NAN, 0}, {2, 5, true, 2.2f, 2}, {-1, 1, true, -0.7f, -1},
    };
    UiWorld u;
    Object& o = u.element(u.canvas().object(), "Slider", {0, 0}, {200, 20});
    auto& slider = o.add<Slider>();
    for (const Case& c : cases) {
        slider.minValue = c.min;
        slider.maxValue = c.max;
        slider.wholeNumbers = c.whole;
        slider.setValue(c.set);
        EXPECT_FLOAT_EQ(slider.value, c.expected) << c.set << " in " << c.min << ".." << c.max;
    }

    // Dragging across 0..10 in whole numbers: the slider spans screen x 300..500.
    slider.minValue = 0;
    slider.maxValue = 10;
    slider.setValue(0);
    std::vector<float> seen;
    slider.addValueChangedListener([&](float v) { seen.push_back(v); });
    u.touch(0, TouchPhase::began, {360, 300});
    u.touch(0, TouchPhase::moved, {455, 300});
    u.touch(0, TouchPhase::moved, {457, 300});
    u.touch(0, TouchPhase::moved, {900, 300});
    u.touch(0, TouchPhase::ended, {900, 300});
    EXPECT_EQ(seen, (std::vector<float>{3, 8, 10}));

    // A value written straight into the field is settled and announced in the next frame.
    slider.value = 4.4f;
    u.frame();
    EXPECT_FLOAT_EQ(slider.value, 4);
    EXPECT_EQ(seen.back(), 4);
    EXPECT_EQ(seen.size(), 4u);
}

TEST(Ui, InputFieldEndsItsEditOnEnterEscapeOrAPressElsewhere) {
    UiWorld u;
    Object& o = u.element(u.canvas().object(), "Name", {0, 0}, {300, 40});
    auto& field = o.add<InputField>();
    Object& shown = u.world.create("Text", &o);
    shown.add<UiRect>();
    field.textComponent = &shown.add<Text>();
    std::vector<std::string> ended;
    field.addEndEditListener([&](const std::string& text) { ended.push_back(text); });
    auto tapAt = [&](Vec2 at) {
        u.touch(0, TouchPhase::began, at);
        u.touch(0, TouchPhase::ended, at);
    };

    u.ui->handleEvent(textEvent("ignored"));
    EXPECT_EQ(field.text, "") << "no typing without the focus";
    tapAt({400, 300});
    ASSERT_TRUE(field.isFocused());
    u.ui->handleEvent(textEvent("Ali"));
    u.ui->handleEvent(textEvent("ce\t"));
    u.ui->handleEvent(keyEvent(SDLK_BACKSPACE));
    u.ui->handleEvent(textEvent("\xC3\xA9"));
    u.ui->handleEvent(keyEvent(SDLK_BACKSPACE));
    u.frame();
    EXPECT_EQ(field.textComponent->text, "Alic") << "a whole UTF-8 character is removed";
    u.ui->handleEvent(keyEvent(SDLK_RETURN));
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"Alic"}));

    tapAt({400, 300});
    u.ui->handleEvent(textEvent("e"));
    tapAt({100, 100}); // nothing there, but it is somewhere else
    EXPECT_FALSE(field.isFocused());

    field.characterLimit = 6;
    tapAt({400, 300});
    u.ui->handleEvent(textEvent("xyz"));
    EXPECT_EQ(field.text, "Alicex");
    u.ui->handleEvent(keyEvent(SDLK_ESCAPE));
    EXPECT_EQ(field.text, "Alice") << "Escape puts the text back";
    EXPECT_EQ(ended, (std::vector<std::string>{"Alic", "Alice", "Alice"}));

    // Focus from code, as a script does when no name is stored yet; disabling ends the edit.
    field.focus();
    field.setEnabled(false);
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(ended.size(), 4u);
}

TEST(Ui, AnInputFieldsByteLimitNeverCutsACharacter) {
    UiWorld u;
    Object& o = u.element(u.canvas().object(), "Name", {0, 0}, {300, 40});
    auto& field = o.add<InputField>();
    field.characterLimit = 16;
    field.byteLimit = 10;
    field.focus();
    // Three bytes each: three fit in ten bytes, the fourth would pass it.
    u.ui->handleEvent(textEvent("\xE5\x90\x8D\xE5\x89\x8D\xE3\x81\xAE\xE5\xAD\x97"));
    EXPECT_EQ(field.text, "\xE5\x90\x8D\xE5\x89\x8D\xE3\x81\xAE");
    u.ui->handleEvent(textEvent("a"));
    EXPECT_EQ(field.text.size(), 10u) << "a one-byte character still fits";
}

TEST(Ui, RectanglesFollowTheScreenSize) {
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, position, size;
        Rect at800x600, at1280x720;
    };
    const std::vector<Case> cases{
        {"centred",
         {.5f, .5f},
         {.5f, .5f},
         {.5f, .5f},
         {10, 20},
         {100, 50},
         {360, 255, 100, 50},
         {600, 315, 100, 50}},
        {"stretched with a margin",
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {0, 0},
         {-20, -20},
         {10, 10, 780, 580},
         {10, 10, 1260, 700}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {50, 50}, {5, 545, 50, 50}, {5, 665, 50, 50}},
        {"top-right corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -10},
         {100, 40},
         {690, 10, 100, 40},
         {1170, 10, 100, 40}},
        {"strip along the top", {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 60}, {0, 0, 800, 60}, {0, 0, 1280, 60}},
    };
    UiWorld u;
    Canvas& canvas = u.canvas();
    std::vector<UiRect*> rects;
    for (const Case& c : cases) {
        auto& r = u.world.create(c.what, &canvas.object()).add<UiRect>();
        r.anchorMin = c.anchorMin;
        r.anchorMax = c.anchorMax;
        r.pivot = c.pivot;
        r.anchoredPosition = c.position;
        r.sizeDelta = c.size;
        rects.push_back(&r);
    }
    // A child centred in the stretched one, half its size.
    auto& inner = u.world.create("inner", &rects[1]->object()).add<UiRect>();
    inner.anchorMin = {.25f, .25f};
    inner.anchorMax = {.75f, .75f};
    inner.sizeDelta = {0, 0};

    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(rects[i]->screenRect(), cases[i].at800x600) << cases[i].what;
    EXPECT_EQ(inner.screenRect(), (Rect{205, 155, 390, 290}));
    u.world.screen() = {1280, 720};
    u.frame();
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(rects[i]->lastScreenRect(), cases[i].at1280x720) << cases[i].what;

    // Scaled with the screen: an 800 x 600 layout on a 1600 x 900 screen, matched by width, is doubled.
    canvas.scaling = CanvasScaling::scaleWithScreenSize;
    canvas.referenceResolution = {800, 600};
    canvas.matchWidthOrHeight = 0;
    u.world.screen() = {1600, 900};
    expectNear(rects[0]->screenRect(), {720, 360, 200, 100});
    canvas.matchWidthOrHeight = 1;
    expectNear(rects[0]->screenRect(), {740, 382.5f, 150, 75});
}

TEST(Ui, MovingAnElementsTransformMovesItsAnchoredPosition) {
    UiWorld u;
    Canvas& canvas = u.canvas();
    auto& stick = *u.element(canvas.object(), "Stick", {0, 0}, {40, 40}).get<UiRect>();
    stick.screenRect();
    // On an overlay canvas world positions are screen pixels from the bottom-left, y up.
    stick.transform().setPosition({300, 350, 0});
    u.frame();
    EXPECT_EQ(stick.anchoredPosition, Vec2(-100, 50));
    EXPECT_EQ(stick.lastScreenRect(), (Rect{280, 230, 40, 40}));
    EXPECT_EQ(canvas.screenToWorld({280, 230}), Vec3(280, 370, 0));
    u.world.screen() = {1000, 600};
    EXPECT_EQ(stick.screenRect(), (Rect{380, 230, 40, 40})) << "it keeps its place relative to its anchor";
}

TEST(Ui, CameraCanvasFillsTheViewInWorldUnits) {
    // The renderer's default view on 320 x 240: centred on the origin, 24 pixels per world unit.
    World world;
    const RendererOptions options = testing_support::softwareScreen(320, 240);
    Renderer& renderer = world.addSystem<Renderer>(world, options);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    world.addSystem<Ui>(world);
    Object& root = world.create("Canvas");
    auto& canvas = root.add<Canvas>();
    canvas.renderMode = RenderMode::camera;
    auto& rect = world.create("Stick", &root).add<UiRect>();
    rect.anchoredPosition = {48, 0};
    rect.sizeDelta = {100, 50};

    expectNear(rect.screenRect(), {158, 95, 100, 50});
    EXPECT_NEAR(rect.transform().position().x, 2, 1e-4) << "48 canvas units are 2 world units";
    const Vec3 p = canvas.screenToWorld({160 + 24, 120 - 48});
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    // The same layout on an overlay canvas lands on the same pixels.
    canvas.renderMode = RenderMode::overlay;
    expectNear(rect.screenRect(), {158, 95, 100, 50});
    EXPECT_EQ(rect.transform().position().x, 208);
}

TEST(Ui, TextDrawsOnlyTheLinesThatFitItsRectangle) {
    World world;
    const RendererOptions options = testing_support::softwareScreen(320, 240);
    world.screen() = {320, 240};
    Renderer& renderer = world.addSystem<Renderer>(world, options);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    world.addSystem<Ui>(world);
    Object& root = world.create("Canvas");
    root.add<Canvas>();
    Object& table = world.create("Table", &root);
    auto& rect = table.add<UiRect>();
    rect.anchoredPosition = {0, 60}; // rows 30 to 90 of the screen
    rect.sizeDelta = {300, 60};
    auto& text = table.add<Text>();
    text.color = {1, 1, 1, 1};
    for (int row = 0; row < 20000; ++row) // a reply far longer than the table
        text.text += "MMMM\tMMMM\n";
    testing_support::runFrames(world, 3); // fonts of new sizes are baked for the next frame
    const Image shot = renderer.capture();
    auto whiteIn = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < shot.width; ++x)
                n += (shot.at(x, y) & 0xC0C0C000) == 0xC0C0C000; // bright: text, smoothed at its edges
        return n;
    };
    EXPECT_GT(whiteIn(30, 90), 50);
    EXPECT_EQ(whiteIn(92, 240), 0) << "no line below the rectangle";
}

// A text drawn white on black by the software renderer, as the screen shows it after the frames that
// bake its sizes and characters; optionally the text of an input field.
struct TextShot {
    World world;
    Renderer* renderer = nullptr;
    Text* text = nullptr;
    InputField* field = nullptr;
    explicit TextShot(bool inField) {
        world.screen() = {320, 120};
        renderer = &world.addSystem<Renderer>(world, testing_support::softwareScreen(320, 120));
        world.addSystem<Ui>(world);
        Object& root = world.create("Canvas");
        root.add<Canvas>();
        Object& box = world.create("Box", &root);
        auto& rect = box.add<UiRect>();
        rect.sizeDelta = {200, 40}; // x 60 to 260, y 40 to 80
        text = &box.add<Text>();
        text->color = {1, 1, 1, 1};
        text->fontSize = 24;
        text->alignment = TextAnchor::middleLeft;
        if (inField) {
            field = &box.add<InputField>();
            field->textComponent = text;
        }
    }
    Image of(const std::string& shown) {
        (field ? field->text : text->text) = shown;
        testing_support::runFrames(world, 3);
        return renderer->capture();
    }
};

int brightPixels(const Image& shot, int left, int right, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            n += (shot.at(x, y) & 0x80808000) == 0x80808000;
    return n;
}

TEST(Ui, NamesInOtherScriptsDrawTheirOwnGlyphsNotQuestionMarksOrBoxes) {
    ASSERT_TRUE(TextShot(false).renderer->ok());
    for (const std::string name : {"Иван", "Çağrı Şəkər", "王小明"}) {
        SCOPED_TRACE(name);
        TextShot screen(false);
        const Image drawn = screen.of(name);
        EXPECT_GT(brightPixels(drawn, 60, 260, 40, 80), 20);
        const std::size_t n = countCharacters(name);
        std::string questions(n, '?'), boxes;
        for (std::size_t i = 0; i < n; ++i)
            boxes += "\u25A1";
        EXPECT_NE(drawn.pixels, screen.of(questions).pixels);
        EXPECT_NE(drawn.pixels, screen.of(boxes).pixels);
    }
}

TEST(Ui, AFieldsLongTextStaysInsideItShowingItsEnd) {
    TextShot field(true);
    const Image shot = field.of(std::string(30, 'W') + "|");
    EXPECT_EQ(brightPixels(shot, 0, 60, 0, 120) + brightPixels(shot, 260, 320, 0, 120), 0)
        << "nothing drawn outside the field";
    EXPECT_EQ(brightPixels(shot, 60, 260, 0, 40) + brightPixels(shot, 60, 260, 80, 120), 0) << "one line";
    EXPECT_GT(brightPixels(shot, 250, 260, 40, 80), 10) << "the end shows, at the field's right side";
    // A text that fits stays where its alignment puts it, and a plain text still wraps.
    EXPECT_EQ(brightPixels(field.of("Wo"), 120, 320, 0, 120), 0);
    TextShot plain(false);
    EXPECT_GT(brightPixels(plain.of(std::string(15, 'W') + " " + std::string(15, 'W')), 60, 260, 0, 40), 0);
}

TEST(Ui, ColourFadesRunOnUnscaledTimeWhenAsked) {
    UiWorld u;
    Object& o = u.element(u.canvas().object(), "Base", {0, 0}, {10, 10});
    auto& real = *o.get<UiImage>();
    auto& game = o.add<Text>();
    real.color = {1, 1, 1, 0.5f};
    u.world.time().timeScale = 0;
    real.crossFadeColor({0, 0, 0, 0}, 0.1f, true);
    game.crossFadeColor({0, 0, 0, 0}, 0.1f, false);
    u.frame();
    EXPECT_NEAR(real.fadeColor().r, 1 - (1.0f / 60) / 0.1f, 1e-4);
    for (int i = 0; i < 6; ++i)
        u.frame();
    EXPECT_EQ(real.fadeColor(), (Color{0, 0, 0, 0}));
    EXPECT_EQ(real.color, (Color{1, 1, 1, 0.5f})) << "the fade leaves the colour itself alone";
    EXPECT_EQ(game.fadeColor(), (Color{1, 1, 1, 1})) << "game time stands still";
    real.crossFadeColor({1, 0, 0, 1}, 0, true, false);
    EXPECT_EQ(real.fadeColor(), (Color{1, 0, 0, 0})) << "at once, alpha kept";
}

TEST(UiKeys, TheMenuCanvasOnTopTakesTheKeysMovesAVisibleFocusPressesAndGoesBack) {
    UiWorld u;
    int plays = 0, settings = 0, backs = 0, pauses = 0, oks = 0;
    auto button = [&](Object& parent, const char* name, Vec2 at, int& count) -> Button& {
        auto& b = u.element(parent, name, at, {200, 60}).add<Button>();
        b.addClickListener([&count] { ++count; });
        return b;
    };
    // A bar (not a menu) on top of a menu: Play over Settings, a volume slider, a Back button.
    Canvas& menu = u.canvas(0);
    menu.keyNavigation = true;
    button(menu.object(), "Play", {0, 150}, plays);
    button(menu.object(), "Settings", {0, 50}, settings);
    auto& volume = u.element(menu.object(), "Volume", {0, -50}, {300, 40}).add<Slider>();
    volume.setValue(0.5f);
    Button& back = button(menu.object(), "Back", {0, -150}, backs);
    back.back = true;
    Canvas& bar = u.canvas(5);
    button(bar.object(), "Pause", {300, 250}, pauses);
    // Menus take keys from the frame after the first, once the scripts have set up their canvases.
    u.frame();
    u.frame();
    auto key = [&](Key k) {
        u.frame([k](Input& in) { in.injectKey(k, true); });
        u.frame([k](Input& in) { in.injectKey(k, false); });
    };
    auto focusedName = [&] { return u.ui->focused() ? u.ui->focused()->object().name() : "none"; };

    EXPECT_EQ(focusedName(), "Play");
    EXPECT_FALSE(u.ui->focusShown());
    key(Key::down); // the first key only shows the focus
    EXPECT_TRUE(u.ui->focusShown());
    EXPECT_EQ(focusedName(), "Play");
    key(Key::down);
    EXPECT_EQ(focusedName(), "Settings");
    key(Key::enter);
    EXPECT_EQ(settings, 1);
    key(Key::down);
    key(Key::right); // on a slider, left and right move its value
    EXPECT_NEAR(volume.value, 0.6f, 1e-6f);
    EXPECT_EQ(focusedName(), "Volume");
    key(Key::tab);
    EXPECT_EQ(focusedName(), "Back");
    key(Key::tab); // round to the first
    EXPECT_EQ(focusedName(), "Play");
    key(Key::space);
    EXPECT_EQ(plays, 1);
    key(Key::escape);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(pauses, 0) << "a canvas that is no menu takes no keys";

    // A pointer hides the frame; a dialog menu above takes the keys from the menu below.
    u.touch(0, TouchPhase::began, {10, 10});
    u.touch(0, TouchPhase::ended, {10, 10});
    EXPECT_FALSE(u.ui->focusShown());
    Canvas& dialog = u.canvas(10);
    dialog.keyNavigation = true;
    button(dialog.object(), "Ok", {0, 0}, oks);
    u.frame();
    key(Key::enter);
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(plays, 1);
    dialog.setEnabled(false);
    u.frame();
    EXPECT_EQ(focusedName(), "Play") << "back on the menu, at its first control";
}
