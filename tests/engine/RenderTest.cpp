#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/DebugLines.hpp"
#include "engine/render/PoseInterpolator.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/TerrainTiles.hpp"
#include "engine/scene/Assets.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "support/SoftwareScreen.hpp"
#include "support/TestWorld.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace engine;
using testing_support::runFrames;
using testing_support::TempAssets;

namespace {

constexpr std::uint32_t red = 0xFF0000FF, green = 0x00FF00FF, blue = 0x0000FFFF, white = 0xFFFFFFFF,
                        yellow = 0xFFFF00FF, black = 0x000000FF, grey = 0x333333FF;

// A headless software renderer: the same pixels on every machine, and clean under ASan. The screen is
// 160x120 and the default view (lens 5) makes 12 pixels per world unit, the origin at (80, 60).
RendererOptions testScreen() {
    return testing_support::softwareScreen(160, 120);
}

// A picture of w x h pixels in one colour, 1 pixel per world unit unless said otherwise.
std::shared_ptr<const Sprite> solid(int w, int h, std::uint32_t rgba, float ppu = 1) {
    auto s = std::make_shared<Sprite>();
    s->width = w;
    s->height = h;
    s->pixels.assign(static_cast<std::size_t>(w * h), rgba);
    s->pixelsPerUnit = ppu;
    return s;
}

// Two pixels side by side: red on the left, green on the right (2 x 1 units).
std::shared_ptr<const Sprite> redGreen() {
    auto s = std::make_shared<Sprite>();
    s->width = 2;
    s->height = 1;
    s->pixels = {red, green};
    s->pixelsPerUnit = 1;
    return s;
}

SpriteRenderer& place(World& world, std::shared_ptr<const Sprite> sprite, Vec3 at, int order = 0) {
    Object& o = world.create("sprite");
    o.transform().setPosition(at);
    auto& sr = o.add<SpriteRenderer>();
    sr.sprite = std::move(sprite);
    sr.sortingOrder = order;
    return sr;
}

int channel(std::uint32_t rgba, int shift) {
    return static_cast<int>(rgba >> shift & 0xFF);
}

// True when two colours differ by at most tolerance in every channel.
bool near(std::uint32_t a, std::uint32_t b, int tolerance = 0) {
    for (int shift : {24, 16, 8})
        if (std::abs(channel(a, shift) - channel(b, shift)) > tolerance)
            return false;
    return true;
}

// The colour on screen at a world point.
std::uint32_t colourAt(const Renderer& r, const Image& shot, Vec2 world) {
    const Vec2 p = r.worldToScreen(world);
    return shot.at(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
}

// Pixels of a colour inside a screen rectangle.
int countIn(const Image& shot, int x0, int y0, int x1, int y1, std::uint32_t rgba) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(shot.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(shot.width, x1); ++x)
            n += near(shot.at(x, y), rgba) ? 1 : 0;
    return n;
}

std::string hex(std::uint32_t rgba) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", rgba);
    return text;
}

class RenderTest : public ::testing::Test {
protected:
    World world;
    Renderer& renderer = world.addSystem<Renderer>(world, testScreen());

    void SetUp() override { ASSERT_TRUE(renderer.ok()) << renderer.error(); }
    Image frame() {
        world.frame(1.0 / 60);
        return renderer.capture();
    }
};

} // namespace

TEST_F(RenderTest, FixedSceneShowsOrderFlipRotationTintAndCulling) {
    Object& cam = world.create("camera");
    cam.add<Camera>().backgroundColor = {0.2f, 0.2f, 0.2f, 1};

    // Sorting order beats creation order: blue is made first but has the higher order.
    place(world, solid(2, 2, blue), {-3, 2}, 1);
    place(world, solid(2, 2, red), {-4, 2}, 0);
    // Same order: the larger depth is farther away and drawn first, whatever the creation order.
    place(world, solid(2, 2, green), {-4, -2, 0});
    place(world, solid(2, 2, yellow), {-3, -2, 1});
    // Same order and depth: made later, drawn later.
    place(world, solid(2, 2, red), {-1, -2});
    place(world, solid(2, 2, blue), {0, -2});
    // A negative x scale mirrors the picture: green comes to the left.
    place(world, redGreen(), {2, 3}).transform().setLocalScale({-1, 1, 1});
    // Mirrored, then turned a quarter counter-clockwise: red (now on the right) goes to the top.
    auto& turned = place(world, redGreen(), {5.5f, 2});
    turned.transform().setLocalScale({-1, 1, 1});
    turned.transform().setRotation(90);
    // A 4 x 1 bar turned a quarter: it stands upright.
    place(world, solid(4, 1, white), {3, -2}).transform().setRotation(90);
    // Half-transparent blue tint over the grey background.
    place(world, solid(2, 2, white), {0, 2}).color = {0, 0, 1, 0.5f};
    place(world, solid(2, 2, white), {6, 0}).setEnabled(false);
    place(world, solid(2, 2, white), {100, 100});

    Image shot = frame();
    auto at = [&](float x, float y) { return colourAt(renderer, shot, {x, y}); };
    EXPECT_EQ(hex(at(-3.5f, 2)), hex(blue)) << "higher sorting order on top";
    EXPECT_EQ(hex(at(-4.5f, 2)), hex(red));
    EXPECT_EQ(hex(at(-3.5f, -2)), hex(green)) << "nearer depth on top";
    EXPECT_EQ(hex(at(-0.5f, -2.5f)), hex(blue)) << "later creation on top";
    EXPECT_EQ(hex(at(1.5f, 3)), hex(green)) << "flipped";
    EXPECT_EQ(hex(at(2.5f, 3)), hex(red)) << "flipped";
    EXPECT_EQ(hex(at(5.5f, 2.5f)), hex(red)) << "mirrored and turned";
    EXPECT_EQ(hex(at(5.5f, 1.5f)), hex(green)) << "mirrored and turned";
    EXPECT_EQ(hex(at(6, 0)), hex(grey)) << "disabled renderer draws nothing";
    EXPECT_TRUE(near(at(0, 2), 0x191999FF, 2)) << hex(at(0, 2)) << " should be half blue over grey";

    // The upright bar fills x 2.5..3.5 and y -4..0 (screen 110..122, 60..108) and nothing to its side.
    EXPECT_NEAR(countIn(shot, 110, 60, 122, 108, white), 12 * 48, 12);
    EXPECT_EQ(countIn(shot, 122, 60, 160, 108, white), 0);
    EXPECT_EQ(hex(at(4.5f, -2)), hex(grey));

    EXPECT_EQ(renderer.lastDrawStats().sprites, 10);
    EXPECT_EQ(renderer.lastDrawStats().culled, 1);
}

TEST_F(RenderTest, TiledSpriteRepeatsAndCutsTheLastPiece) {
    auto& sr = place(world, redGreen(), {0, 0});
    sr.size = {5, 1};
    sr.tiling = {2.5f, 1};
    // Four colours in a row, one and a half times across six units, mirrored by its scale.
    auto rgby = std::make_shared<Sprite>(*solid(4, 1, 0));
    rgby->pixels = {red, green, blue, yellow};
    auto& mirrored = place(world, rgby, {0, 3});
    mirrored.size = {6, 1};
    mirrored.tiling = {1.5f, 1};
    mirrored.transform().setLocalScale({-1, 1, 1});

    Image shot = frame();
    // Five units: red green red green, then half a picture (its left, red part).
    const std::uint32_t expected[] = {red, green, red, green, red};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(hex(colourAt(renderer, shot, {-2 + static_cast<float>(i), 0})), hex(expected[i]))
            << "unit " << i;
    EXPECT_EQ(countIn(shot, 0, 0, 160, 120, black), 160 * 120 - (5 + 6) * 12 * 12) << "nothing but the tiles";
    // R G B Y R G, mirrored: G R Y B G R.
    const std::uint32_t mirroredRow[] = {green, red, yellow, blue, green, red};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(hex(colourAt(renderer, shot, {-2.5f + static_cast<float>(i), 3})), hex(mirroredRow[i]))
            << "mirrored unit " << i;
}

TEST_F(RenderTest, TexturesAreMadeOnceAndFollowTheirSprite) {
    auto sprite = solid(3, 2, red);
    SDL_Texture* own = renderer.texture(*sprite);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(renderer.texture(sprite), own) << "made once";
    int w = 0, h = 0;
    SDL_QueryTexture(own, nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    SDL_ScaleMode mode = SDL_ScaleModeLinear;
    SDL_GetTextureScaleMode(own, &mode);
    EXPECT_EQ(mode, SDL_ScaleModeNearest);
    EXPECT_EQ(renderer.texture(*solid(0, 0, red)), nullptr);

    // A sprite freed while its picture is cached, and a new one made at the very same address.
    alignas(Sprite) static unsigned char block[sizeof(Sprite)];
    auto makeAtBlock = [](std::uint32_t colour) {
        auto* s = new (block) Sprite(*solid(1, 1, colour));
        return std::shared_ptr<const Sprite>(s, [](const Sprite* p) { p->~Sprite(); });
    };
    auto& sr = place(world, makeAtBlock(red), {0, 0});
    EXPECT_EQ(hex(frame().at(80, 60)), hex(red));
    sr.sprite.reset();
    sr.sprite = makeAtBlock(green);
    EXPECT_EQ(hex(frame().at(80, 60)), hex(green)) << "not the freed sprite's picture";
    sr.sprite.reset();
}

TEST_F(RenderTest, BoundsAreWorldBoxesAroundTheDrawnPicture) {
    struct Case {
        const char* name;
        Vec2 pivot;
        float rotation;
        Vec3 scale;
        Rect expected;
    };
    const Case cases[] = {
        {"plain", {0.5f, 0.5f}, 0, {1, 1, 1}, {0, 0.5f, 2, 1}},
        {"turned", {0.5f, 0.5f}, 90, {1, 1, 1}, {0.5f, 0, 1, 2}},
        {"scaled and flipped", {0.5f, 0.5f}, 0, {-2, 1, 1}, {-1, 0.5f, 4, 1}},
        {"corner pivot flips about it", {0, 0}, 0, {-1, 1, 1}, {-1, 1, 2, 1}},
    };
    for (const Case& c : cases) {
        auto s = std::make_shared<Sprite>(*redGreen());
        s->pivot = c.pivot;
        Object& parent = world.create("parent");
        parent.transform().setLocalScale(c.scale);
        auto& sr = place(world, s, {0, 0});
        sr.transform().setParent(&parent, false);
        sr.transform().setPosition({1, 1});
        sr.transform().setRotation(c.rotation);
        const Rect b = sr.bounds();
        EXPECT_NEAR(b.x, c.expected.x, 1e-5) << c.name;
        EXPECT_NEAR(b.y, c.expected.y, 1e-5) << c.name;
        EXPECT_NEAR(b.width, c.expected.width, 1e-5) << c.name;
        EXPECT_NEAR(b.height, c.expected.height, 1e-5) << c.name;
    }
}

TEST_F(RenderTest, CameraFollowsItsTargetAndLensSizeZooms) {
    Object& player = world.create("player");
    player.transform().setPosition({3, 1});
    Object& cam = world.create("camera");
    auto& camera = cam.add<Camera>();
    camera.target = &player;
    place(world, solid(1, 1, red), {3, 1});
    place(world, solid(1, 1, green), {4, 1});

    Image shot = frame();
    EXPECT_EQ(renderer.activeCamera(), &camera);
    EXPECT_EQ(renderer.worldToScreen({3, 1}), (Vec2{80, 60})) << "snaps onto the target";
    EXPECT_EQ(hex(shot.at(80, 60)), hex(red));
    EXPECT_EQ(hex(shot.at(80 + 12, 60)), hex(green));

    // A script halves the lens: twice the pixels per unit at once.
    camera.lensSize = 2.5f;
    shot = frame();
    EXPECT_EQ(renderer.pixelsPerUnit(), 24);
    // Each one-unit square is now 24 pixels wide: red to x 92, green to 116.
    EXPECT_EQ(hex(shot.at(80 + 11, 60)), hex(red));
    EXPECT_EQ(hex(shot.at(80 + 35, 60)), hex(green));
    EXPECT_EQ(hex(shot.at(80 + 37, 60)), hex(black));

    // Smoothing that closes half the gap in one 60th of a second, then an offset and bounds.
    camera.followSmoothing = 60 * std::log(2.0f);
    player.transform().setPosition({5, 3});
    world.frame(1.0 / 60);
    EXPECT_NEAR(cam.transform().position().x, 4, 1e-4);
    EXPECT_NEAR(cam.transform().position().y, 2, 1e-4);

    camera.followSmoothing = 0;
    camera.offset = {0, 1};
    camera.lensSize = 2;
    camera.bounds = {0, 0, 10, 10};
    player.transform().setPosition({-5, -5});
    world.frame(1.0 / 60);
    // The view (2.67 x 2 half-size) is held inside the bounds' bottom-left corner.
    EXPECT_NEAR(renderer.viewRect().x, 0, 1e-4);
    EXPECT_NEAR(renderer.viewRect().y, 0, 1e-4);
    player.transform().setPosition({5, 4});
    world.frame(1.0 / 60);
    EXPECT_EQ(renderer.worldToScreen({5, 5}), (Vec2{80, 60})) << "offset applied";

    // A disabled camera gives way to the next; with none, the default view at the origin.
    auto& second = world.create("second").add<Camera>();
    camera.setEnabled(false);
    EXPECT_EQ(renderer.activeCamera(), &second);
    second.setEnabled(false);
    EXPECT_EQ(renderer.activeCamera(), nullptr);
    EXPECT_EQ(renderer.worldToScreen({0, 0}), (Vec2{80, 60}));
}

TEST_F(RenderTest, ScreenAndWorldPointsRoundTrip) {
    auto& camera = world.create("camera").add<Camera>();
    camera.transform().setPosition({12.5f, -3});
    camera.lensSize = 7;
    for (Vec2 p : {Vec2{0, 0}, Vec2{12.5f, -3}, Vec2{-40, 17.25f}, Vec2{100, 0.001f}}) {
        const Vec2 back = renderer.screenToWorld(renderer.worldToScreen(p));
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
    }
    // y grows downward on screen: a point above the view's centre is nearer the top.
    EXPECT_LT(renderer.worldToScreen({12.5f, 0}).y, 60);
    EXPECT_EQ(world.screen().width, 160);
    EXPECT_EQ(world.screen().height, 120);
}

namespace {

// Shifts the drawing of one object by (2 x blend, 0), as physics interpolation would.
class FakeInterpolator : public PoseInterpolator {
public:
    const Object* moving = nullptr;
    mutable float lastBlend = -1;
    Vec2 drawOffset(const Object& o, float blend) const override {
        if (&o != moving)
            return {};
        lastBlend = blend;
        return {2 * blend, 0};
    }
};

} // namespace

TEST_F(RenderTest, DrawingIsShiftedBetweenPhysicsSteps) {
    FakeInterpolator interpolator;
    world.setService<PoseInterpolator>(&interpolator);
    auto& body = place(world, solid(1, 1, red), {0, 0});
    interpolator.moving = &body.object();

    // 0.03 s is one physics step and half of the next: blend 0.5, offset (1, 0).
    world.frame(0.03);
    Image shot = renderer.capture();
    EXPECT_FLOAT_EQ(interpolator.lastBlend, 0.5f);
    EXPECT_EQ(hex(shot.at(80 + 12, 60)), hex(red));
    EXPECT_EQ(hex(shot.at(80, 60)), hex(black));

    // A camera following the body follows its drawing too, so the body stays put on screen.
    world.create("camera").add<Camera>().target = &body.object();
    world.frame(0.03);
    shot = renderer.capture();
    EXPECT_EQ(hex(shot.at(80, 60)), hex(red));
}

TEST_F(RenderTest, ParallaxLayersDriftWithTheCameraAndAreCulledWhereDrawn) {
    Object& camera = world.create("camera");
    camera.add<Camera>();
    camera.transform().setPosition({10, 2, 0});
    place(world, solid(1, 1, red), {0, 0}).parallax = {0.5f, 0};
    // Its own box is far off to the left; following the camera fully it is drawn at the view's centre.
    place(world, solid(1, 1, green), {-30, 2}).parallax = {1, 1};
    place(world, solid(1, 1, blue), {10, 0});

    const Image shot = frame();
    EXPECT_EQ(hex(colourAt(renderer, shot, {5, 0})), hex(red)) << "halfway between its place and the camera";
    EXPECT_EQ(hex(colourAt(renderer, shot, {0, 0})), hex(black));
    EXPECT_EQ(hex(colourAt(renderer, shot, {10, 2})), hex(green));
    EXPECT_EQ(hex(colourAt(renderer, shot, {10, 0})), hex(blue)) << "no parallax: stays in the world";
    EXPECT_EQ(renderer.lastDrawStats().culled, 0);
}

TEST(SpriteAsset, LoadsFromSheetsOnceWithClearErrors) {
    TempAssets assets;
    assets.write("Art/demo.art", "palette\n"
                                 "  W #ffffff\n"
                                 "  . transparent\n"
                                 "sprite box pivot 0.5 0 ppu 8\n"
                                 "  WW\n"
                                 "  W.\n"
                                 "sprite dot\n"
                                 "  W\n"
                                 "sprite broken\n"
                                 "  WX\n");
    World world(assets.root());
    std::string error;
    auto box = Sprite::loadAsset(world.assets(), "Art/demo.art#box", error);
    ASSERT_NE(box, nullptr) << error;
    EXPECT_EQ(box->width, 2);
    EXPECT_EQ(box->height, 2);
    EXPECT_EQ(box->pivot, (Vec2{0.5f, 0}));
    EXPECT_EQ(box->worldSize(), (Vec2{0.25f, 0.25f}));
    EXPECT_EQ(hex(box->pixels[0]), hex(white));
    EXPECT_EQ(box->pixels[3] & 0xFF, 0u);
    EXPECT_EQ(Sprite::loadAsset(world.assets(), "Art/demo.art#box", error), box);
    EXPECT_NE(world.assets().cached<Sprite>("Art/demo.art#dot"), nullptr) << "the whole sheet is read once";

    struct Case {
        const char* path;
        const char* message;
    };
    const Case cases[] = {
        {"Art/demo.art", "must name a sheet and a sprite: Art/SHEET.art#NAME"},
        {"Art/demo.art#", "must name a sheet and a sprite"},
        {"Art/demo.art#nope", "no sprite \"nope\" in Art/demo.art"},
        {"Art/demo.art#broken", "not in the palette"},
        {"Art/missing.art#a", "Art/missing.art: no such art file"},
        {"../outside.art#a", "must not leave the content folder"},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_EQ(Sprite::loadAsset(world.assets(), c.path, error), nullptr) << c.path;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.path << ": " << error;
    }
}

namespace {

// Counts the runs handed on down the chain of terrain builders.
class CountingBuilder : public TerrainBuilder {
public:
    int runs = 0;
    void build(Object&, const TerrainRun&, LoadContext&) override { ++runs; }
};

} // namespace

TEST(RenderScene, SceneFilesSetSpritesCamerasAndTiledTerrain) {
    TempAssets assets;
    assets.write("Art/demo.art", "palette\n"
                                 "  W #ffffff\n"
                                 "  G #00ff00\n"
                                 "sprite box\n"
                                 "  W\n"
                                 "sprite grass pivot 0 0\n"
                                 "  G\n");
    assets.write("Scenes/Main Menu.json", R"({"objects": [
        {"name": "Cam", "components": [{"type": "Camera", "lensSize": 5, "backgroundColor": "#000000"}]},
        {"name": "Box", "position": [-3, 3], "scale": [16, 16],
         "components": [{"type": "SpriteRenderer", "sprite": "Art/demo.art#box", "color": "#ff0000", "sortingOrder": 2}]}
     ],
     "terrain": {"origin": [-5, -5], "cell": 1, "rows": ["GGGG..GG"],
                 "legend": {"G": {"layer": "Ground", "tile": "Art/demo.art#grass"}}}})");
    assets.write("Scenes/Bad.json", R"({"objects": [], "terrain": {"rows": ["GG"],
                 "legend": {"G": {"layer": "Ground", "tile": "Art/demo.art#mud"}}}})");
    World world(assets.root());
    CountingBuilder colliders;
    TerrainTiles tiles(&colliders);
    world.setService<TerrainBuilder>(&tiles);
    auto& renderer = world.addSystem<Renderer>(world, testScreen());
    ASSERT_TRUE(world.loadSceneNow("Main Menu"));
    EXPECT_EQ(colliders.runs, 2) << "each run goes on to the next builder";

    world.frame(1.0 / 60);
    Image shot = renderer.capture();
    // The box: one pixel at 16 pixels per unit scaled 16 times, one unit square, tinted red.
    EXPECT_EQ(hex(colourAt(renderer, shot, {-3, 3})), hex(red));
    EXPECT_EQ(countIn(shot, 0, 0, 160, 120, red), 12 * 12);
    // The terrain rows fill the cells x -5..-1 and 1..3 of y -5..-4, whatever the tile's pivot.
    EXPECT_EQ(countIn(shot, 20, 108, 68, 120, green), 48 * 12);
    EXPECT_EQ(countIn(shot, 92, 108, 116, 120, green), 24 * 12);
    EXPECT_EQ(countIn(shot, 0, 0, 160, 120, green), 72 * 12);

    std::vector<std::unique_ptr<Object>> roots;
    std::vector<std::string> errors;
    EXPECT_FALSE(world.scenes().build("Bad", roots, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("tile: no sprite \"mud\" in Art/demo.art"), std::string::npos)
        << errors.front();
}

TEST(RenderScene, AFollowingCameraWithoutBoundsKeepsToTheTerrain) {
    TempAssets assets({"Main Menu", "Bounded"});
    assets.write("Art/demo.art", "palette\n  G #00ff00\nsprite grass\n  G\n");
    const std::string terrain =
        R"("terrain": {"origin": [0, -2], "cell": 1, "rows": ["G.........", "GGGGGGGGGGGGGGGGGGGG"],
                 "legend": {"G": {"layer": "Ground", "tile": "Art/demo.art#grass"}}})";
    assets.write("Scenes/Main Menu.json", R"({"objects": [{"name": "Boy", "position": [50, 30]},
        {"name": "Cam", "components": [{"type": "Camera", "lensSize": 1, "target": "Boy"}]}], )" +
                                              terrain + "}");
    assets.write("Scenes/Bounded.json", R"({"objects": [{"name": "Boy", "position": [50, 30]},
        {"name": "Cam", "components": [{"type": "Camera", "lensSize": 1, "target": "Boy",
                                        "bounds": [0, 0, 100, 100]}]}], )" +
                                            terrain + "}");
    World world(assets.root());
    ASSERT_TRUE(world.loadSceneNow("Main Menu"));
    EXPECT_EQ(world.terrainBounds(), (Rect{0, -2, 20, 2}));
    Camera* camera = world.find<Camera>();
    camera->follow(1, {});
    // A 2 x 2 view: its centre stays one unit inside the 20 x 2 rectangle the rows cover.
    EXPECT_EQ(camera->viewCenter(1), Vec2(19, -1));

    ASSERT_TRUE(world.loadSceneNow("Bounded"));
    camera = world.find<Camera>();
    camera->follow(1, {});
    EXPECT_EQ(camera->viewCenter(1), Vec2(50, 30)) << "bounds of its own win";
}

TEST_F(RenderTest, ScreenshotsAreWrittenAsPngsOfWhatIsShown) {
    TempAssets folder;
    place(world, solid(2, 2, red), {0, 0});
    renderer.screenshotAtFrames({2}, folder.root() / "shots" / "frame-{frame}.png");
    renderer.keepLastFrame(true);
    for (int i = 0; i < 3; ++i) {
        world.frame(1.0 / 60);
        renderer.present();
    }
    EXPECT_FALSE(std::filesystem::exists(folder.root() / "shots" / "frame-1.png"));
    ASSERT_TRUE(std::filesystem::exists(folder.root() / "shots" / "frame-2.png"));

    // Whatever happens to the back buffer after presenting, the screenshot shows the presented frame.
    SDL_SetRenderDrawColor(renderer.sdlRenderer(), 255, 255, 255, 255);
    SDL_RenderClear(renderer.sdlRenderer());
    const auto file = folder.root() / "last.png";
    ASSERT_TRUE(renderer.saveScreenshot(file));
    for (const auto& path : {file, folder.root() / "shots" / "frame-2.png"}) {
        SDL_Surface* loaded = IMG_Load(path.string().c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
        EXPECT_EQ(rgba->w, 160);
        EXPECT_EQ(rgba->h, 120);
        auto pixel = [&](int x, int y) {
            return static_cast<const std::uint32_t*>(rgba->pixels)[y * rgba->pitch / 4 + x];
        };
        EXPECT_EQ(hex(pixel(80, 60)), hex(red)) << path;
        EXPECT_EQ(hex(pixel(5, 5)), hex(black)) << path;
        SDL_FreeSurface(rgba);
        SDL_FreeSurface(loaded);
    }
    EXPECT_FALSE(renderer.saveScreenshot(folder.root() / "Scenes" / "build.json" / "x.png"));
}

TEST_F(RenderTest, AFrameLikeTheOneShownIsNeitherMadeNorShownAgain) {
    SpriteRenderer& sprite = place(world, solid(2, 2, red), {0, 0});
    auto show = [&] {
        world.frame(1.0 / 60);
        renderer.present();
        return renderer.framesShown();
    };
    EXPECT_EQ(show(), 1u);
    EXPECT_EQ(show(), 1u);
    // Anything drawn differently is shown: a move, a tint, a new picture under the same renderer.
    sprite.object().transform().setPosition({1, 0});
    EXPECT_EQ(show(), 2u);
    sprite.sprite = solid(2, 2, green);
    EXPECT_EQ(show(), 3u);
    EXPECT_EQ(show(), 3u);
    EXPECT_EQ(hex(colourAt(renderer, renderer.capture(), {1, 0})), hex(green));
    sprite.color = {0, 1, 0, 0.5f};
    EXPECT_EQ(show(), 4u);
}

TEST(RenderChoice, MesaSoftwareRasterisersAreRecognised) {
    const std::vector<std::pair<std::string, bool>> names = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},   {"softpipe", true},
        {"Software Rasterizer (swrast)", true},       {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false}, {"", false}};
    for (const auto& [name, software] : names)
        EXPECT_EQ(isSoftwareRasteriser(name), software) << name;
}

namespace {

// One green line across the middle of the screen.
class FakeDebugSource : public PhysicsDebugSource {
public:
    void collectDebugLines(std::vector<DebugLine>& out) override {
        out.push_back({{-10, 0}, {10, 0}, {0, 1, 0, 1}});
    }
};

void pushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

} // namespace

TEST_F(RenderTest, EventPumpFeedsInputAndListenersAndHandlesEngineKeys) {
    Input input;
    world.setService<Input>(&input);
    FakeDebugSource lines;
    world.setService<PhysicsDebugSource>(&lines);
    std::vector<Uint32> seen;
    renderer.addEventListener([&](const SDL_Event& e) { seen.push_back(e.type); });

    EXPECT_EQ(countIn(frame(), 0, 59, 160, 61, green), 0) << "debug lines start off";
    seen.clear();
    pushKey(SDLK_F2);
    Image shot = frame();
    EXPECT_TRUE(renderer.debugLines());
    EXPECT_TRUE(input.keyDown(Key::f2));
    EXPECT_EQ(seen, (std::vector<Uint32>{SDL_KEYDOWN}));
    EXPECT_GE(countIn(shot, 0, 59, 161, 61, green), 160);

    world.screen().keepAwake = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    world.frame(1.0 / 60);
    EXPECT_FALSE(input.keyDown(Key::f2)) << "a new Input frame began";
    EXPECT_TRUE(renderer.quitRequested());
    EXPECT_TRUE(input.quitRequested());
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    world.screen().keepAwake = false;
    world.frame(1.0 / 60);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    world.setService<Input>(nullptr);
}

TEST(RenderOpen, AFailedWindowIsReportedAndHeadlessStillOpens) {
    const char* before = std::getenv("SDL_VIDEODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    World world;
    RendererOptions windowed = testScreen();
    windowed.headless = false;
    auto& renderer = world.addSystem<Renderer>(world, windowed);
    EXPECT_FALSE(renderer.ok());
    EXPECT_EQ(renderer.error().rfind("cannot open a window: ", 0), 0u) << renderer.error();
    EXPECT_EQ(world.service<Renderer>(), nullptr);
    world.frame(1.0 / 60);
    renderer.present();
    EXPECT_FALSE(renderer.saveScreenshot("never.png"));

    if (before)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    EXPECT_TRUE(renderer.open(testScreen())) << renderer.error();
    EXPECT_EQ(world.service<Renderer>(), &renderer);
    EXPECT_EQ(renderer.error(), "");
}
