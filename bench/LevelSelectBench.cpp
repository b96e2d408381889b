// The level select screen's GUI pass with every world unlocked and every stage recorded, from the
// real scene at 1280 x 720: the world page (8 cards with their markers, counts and numbers) and the
// busiest stage page (world 5: 6 tiles with numbers, stars and scores), built into Dear ImGui's draw
// lists; and the world page rasterised by SDL's software renderer, for comparison.
#include "LevelManager/Scripts/LevelManager.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "engine/ui/Ui.hpp"
#include "support/SoftwareScreen.hpp"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <functional>
#include <imgui.h>

using namespace engine;

namespace {

// Puts a press into the frame after the renderer began it.
class Presser : public System {
public:
    explicit Presser(Input& input) : input_(input) {}
    std::function<void(Input&)> next;
    void input() override {
        if (next)
            next(input_);
        next = {};
    }

private:
    Input& input_;
};

struct Screen {
    explicit Screen(int openWorld) : world(std::filesystem::path(EW_SOURCE_DIR) / "Assets") {
        world.setService<Input>(&input);
        renderer = &world.addSystem<Renderer>(world, testing_support::softwareScreen(1280, 720));
        presser = &world.addSystem<Presser>(input);
        ui = &world.addSystem<Ui>(world);

        LevelManager::ResetProgressTables();
        LevelManager::subLevelsUnlocked = LevelManager::maxSubLevels;
        LevelManager::starNumbers.assign(32, 3);
        LevelManager::levelScores.assign(32, 1500);
        nlohmann::json data;
        std::vector<std::string> errors;
        std::vector<std::unique_ptr<Object>> roots;
        if (!SceneLibrary::readJson(world.assetsDir() / "Scenes" / "Levels.json", "Levels", data, errors) ||
            !world.scenes().buildData(data, "Levels", roots, errors))
            for (auto& e : errors)
                std::fprintf(stderr, "%s\n", e.c_str());
        world.goLive(std::move(roots));
        manager = world.find<LevelManager>();
        world.frame(1.0 / 60);
        if (openWorld >= 0 && manager) {
            // World 5 is on the second page.
            presser->next = [](Input& in) { in.injectKey(Key::left, true); };
            world.frame(1.0 / 60);
            for (int i = 0; i < 150; ++i)
                world.frame(1.0 / 60);
            const Rect icon =
                LevelManager::LevelIconLayout(manager->currentLeft, manager->levelButtonWidth, 720, openWorld)
                    .icon;
            const Vec2 at{icon.x + icon.width / 2, icon.y + icon.height / 2};
            presser->next = [at](Input& in) {
                in.injectMouseMove(at);
                in.injectMouseButton(true, at);
            };
            world.frame(1.0 / 60);
            presser->next = [at](Input& in) { in.injectMouseButton(false, at); };
            world.frame(1.0 / 60);
        }
        // The first frames bake the fonts the page asks for.
        for (int i = 0; i < 3; ++i)
            world.frame(1.0 / 60);
    }
    Input input;
    World world;
    Renderer* renderer = nullptr;
    Presser* presser = nullptr;
    Ui* ui = nullptr;
    LevelManager* manager = nullptr;
};

void LevelSelectWorldPageGuiPass(benchmark::State& state) {
    Screen screen(-1);
    for (auto _ : state)
        screen.ui->buildFrame();
    state.counters["stagePage"] = screen.manager && screen.manager->currentChoose == ChooseLevel::SubLevel;
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}
BENCHMARK(LevelSelectWorldPageGuiPass)->Unit(benchmark::kMicrosecond);

void LevelSelectStagePageGuiPass(benchmark::State& state) {
    Screen screen(4);
    for (auto _ : state)
        screen.ui->buildFrame();
    state.counters["stagePage"] = screen.manager && screen.manager->currentChoose == ChooseLevel::SubLevel;
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}
BENCHMARK(LevelSelectStagePageGuiPass)->Unit(benchmark::kMicrosecond);

void LevelSelectWorldPageRasterisedBySoftware(benchmark::State& state) {
    Screen screen(-1);
    for (auto _ : state) {
        screen.ui->draw();
        SDL_RenderFlush(screen.renderer->sdlRenderer());
    }
}
BENCHMARK(LevelSelectWorldPageRasterisedBySoftware)->Unit(benchmark::kMicrosecond);

} // namespace
