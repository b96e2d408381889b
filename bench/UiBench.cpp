// UI costs: a level-select-sized GUI pass (40 buttons and labels over a cropped background) with a
// full in-play canvas, built into Dear ImGui's draw lists, and the same frame rasterised by SDL's
// software renderer; pointer routing over the canvas.
#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Gui.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Ui.hpp"
#include "engine/ui/UiRect.hpp"
#include "support/SoftwareScreen.hpp"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <memory>
#include <string>

using namespace engine;

namespace {

std::shared_ptr<const Sprite> picture(int w, int h, std::uint32_t rgba) {
    auto s = std::make_shared<Sprite>();
    s->width = w;
    s->height = h;
    s->pixels.assign(static_cast<std::size_t>(w * h), rgba);
    return s;
}

// Draws what a level page draws: a background, then per icon a picture, a button, a marker, a label
// and a shadowed number with styles made on the spot; 20 buttons and 20 labels in all.
class LevelPage : public Script {
public:
    std::shared_ptr<const Sprite> background = picture(64, 36, 0x3060A0FF);
    std::shared_ptr<const Sprite> icon = picture(32, 32, 0xE0C040FF);
    GuiStyle transparent;
    GuiStyle counter;

    LevelPage() {
        counter.fontSize = 24;
        counter.bold = true;
        counter.alignment = TextAnchor::middleCenter;
        counter.normal.textColor = {1, 1, 1, 1};
    }

protected:
    void onGui() override {
        Gui& gui = *world().service<Gui>();
        const float w = static_cast<float>(world().screen().width),
                    h = static_cast<float>(world().screen().height);
        gui.drawTexture({0, 0, w, h}, background, ScaleMode::scaleAndCrop);
        const float a = w / 7, b = h / 2;
        float x = w / 14;
        for (int i = 0; i < 10; ++i) {
            if (i > 0)
                x += i % 4 == 0 ? 2 * a : 1.7f * a;
            const float y = b - b * 0.5f;
            gui.drawTexture({x, y, a, b}, icon, ScaleMode::scaleToFit);
            gui.button({x, y, a, b}, GuiContent(), transparent);
            gui.label({x + 5, y + b - 100, a - 10, 40}, std::to_string(i + 1) + "/4", counter);
            GuiStyle number;
            number.fontSize = static_cast<int>(w * 30 / 1000);
            number.bold = true;
            number.normal.textColor = {0, 0, 0, 1};
            gui.label({x + a / 2, y + b / 2, a, b}, std::to_string(i + 1), number);
            gui.button({x, y + b + 10, a, 30}, GuiContent(icon), transparent);
        }
    }
};

// The in-play canvas: a full-screen panel, a score bar with texts, three stars and two buttons.
void buildCanvas(World& world) {
    Object& root = world.create("Canvas");
    auto& canvas = root.add<Canvas>();
    canvas.scaling = CanvasScaling::scaleWithScreenSize;
    canvas.referenceResolution = {800, 600};
    auto element = [&](Object& parent, Vec2 min, Vec2 max, Vec2 at, Vec2 size) -> Object& {
        Object& o = world.create("e", &parent);
        auto& r = o.add<UiRect>();
        r.anchorMin = min;
        r.anchorMax = max;
        r.anchoredPosition = at;
        r.sizeDelta = size;
        return o;
    };
    element(root, {0, 0}, {1, 1}, {}, {}).add<UiImage>().color = {0, 0, 0, 0.2f};
    Object& bar = element(root, {0, 1}, {1, 1}, {0, -30}, {0, 60});
    bar.add<UiImage>().color = {0.1f, 0.4f, 0.2f, 1};
    const char* texts[] = {"Lives 5", "Score 12000", "Level 3_2"};
    for (int i = 0; i < 3; ++i) {
        auto& t = element(bar, {i / 3.0f, 0}, {(i + 1) / 3.0f, 1}, {}, {}).add<Text>();
        t.text = texts[i];
        t.fontSize = 28;
        t.alignment = TextAnchor::middleCenter;
    }
    const auto star = picture(16, 16, 0xFFD700FF);
    for (int i = 0; i < 3; ++i)
        element(root, {1, 1}, {1, 1}, {-40.0f - 40 * i, -90}, {32, 32}).add<UiImage>().sprite = star;
    for (int i = 0; i < 2; ++i) {
        Object& button = element(root, {0.5f, 0}, {0.5f, 0}, {-110.0f + 220 * i, 60}, {200, 60});
        button.add<UiImage>().color = {0.8f, 0.3f, 0.1f, 1};
        button.add<Button>();
        auto& label = element(button, {0, 0}, {1, 1}, {}, {}).add<Text>();
        label.text = i ? "Next" : "Retry";
        label.fontSize = 26;
        label.bold = true;
        label.alignment = TextAnchor::middleCenter;
    }
}

struct Scene {
    explicit Scene(bool draw) {
        world.setService<Input>(&input);
        if (draw) {
            renderer = &world.addSystem<Renderer>(world, testing_support::softwareScreen(1280, 720));
        }
        ui = &world.addSystem<Ui>(world);
        world.create("Levels").add<LevelPage>();
        buildCanvas(world);
        // The first frames bake the fonts the page asks for.
        for (int i = 0; i < 3; ++i)
            world.frame(1.0 / 60);
    }
    Input input;
    World world;
    Renderer* renderer = nullptr;
    Ui* ui = nullptr;
};

// Layout, canvas drawing and the GUI pass into ImGui's draw lists: the UI's own cost per frame.
void GuiPassAndCanvasBuilt(benchmark::State& state) {
    Scene scene(true);
    for (auto _ : state)
        scene.ui->buildFrame();
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}
BENCHMARK(GuiPassAndCanvasBuilt)->Unit(benchmark::kMicrosecond);

// The same without a renderer: layout, button logic and the pass only.
void GuiPassWithoutRenderer(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state)
        scene.ui->buildFrame();
}
BENCHMARK(GuiPassWithoutRenderer)->Unit(benchmark::kMicrosecond);

// The whole UI draw, rasterised by SDL's software renderer into a 1280 x 720 target (the cost on a
// machine without a GPU; a GPU renderer takes the draw lists in one go).
void GuiPassRasterisedBySoftware(benchmark::State& state) {
    Scene scene(true);
    for (auto _ : state) {
        scene.ui->draw();
        // SDL queues drawing until it must: make it draw now.
        SDL_RenderFlush(scene.renderer->sdlRenderer());
    }
}
BENCHMARK(GuiPassRasterisedBySoftware)->Unit(benchmark::kMicrosecond);

// Routing four pointers' downs, drags and ups over the canvas, with hit tests.
void PointerRouting(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state)
        for (int id = 0; id < 4; ++id) {
            const Vec2 at{300.0f + 150 * id, 600};
            scene.ui->route({PointerEvent::down, id, at, {}});
            scene.ui->route({PointerEvent::drag, id, at + Vec2{5, 0}, {5, 0}});
            scene.ui->route({PointerEvent::up, id, at + Vec2{5, 0}, {}});
        }
}
BENCHMARK(PointerRouting)->Unit(benchmark::kMicrosecond);

} // namespace
