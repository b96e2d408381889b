// The high-score screen's GUI pass from the real scene at 1280 x 720 with a full table and a name in
// the field: all Latin names, then names in many scripts (Cyrillic, Turkish and Azerbaijani, Greek,
// Arabic, Hebrew, Chinese, Japanese, Korean), whose glyphs are baked into the atlas by the first frames.
// Also the cost of a character new to the atlas (typed into the name field: a rebuild and upload of
// the whole atlas) and of the font cache's start, with the fallback face and without.
#include "Scripts/HighScoreTable.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Painter.hpp"
#include "engine/ui/Ui.hpp"
#include "support/SoftwareScreen.hpp"

#include <SDL.h>
#include <array>
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <string>

using namespace engine;

namespace {

constexpr std::array latinNames{"Ann Smith",     "Bob Jones",    "Charlie Brown", "Dora Miller",
                                "Eve Moore",     "Frank Taylor", "Grace Wilson",  "Henry Anderson",
                                "Isabel Thomas", "Jack Martin",  "Kate White",    "Leo Harris",
                                "Mia Clark",     "Noah Lewis",   "Olivia Walker", "Peter Hall"};
constexpr std::array worldNames{"Иван Петров",    "Çağrı Şəkər",    "王小明",        "Γιώργος Παπάς",
                                "محمد علي",       "דוד כהן",        "さくら たなか", "김민준",
                                "Đặng Thị Hương", "Ольга Смирнова", "李雪梅",        "Ağaoğlu Gülşən",
                                "Νίκος Αθηναίος", "فاطمة الزهراء",  "山田 太郎",     "Łukasz Żółć"};

struct Screen {
    template <std::size_t N>
    explicit Screen(const std::array<const char*, N>& names)
        : world(std::filesystem::path(EW_SOURCE_DIR) / "Assets") {
        world.setService<Input>(&input);
        renderer = &world.addSystem<Renderer>(world, testing_support::softwareScreen(1280, 720));
        ui = &world.addSystem<Ui>(world);
        nlohmann::json data;
        std::vector<std::string> errors;
        std::vector<std::unique_ptr<Object>> roots;
        if (!SceneLibrary::readJson(world.assetsDir() / "Scenes" / "HighScores.json", "HighScores", data,
                                    errors) ||
            !world.scenes().buildData(data, "HighScores", roots, errors))
            for (auto& e : errors)
                std::fprintf(stderr, "%s\n", e.c_str());
        world.goLive(std::move(roots));
        world.frame(1.0 / 60);
        std::string table;
        for (std::size_t i = 0; i < names.size(); ++i)
            table += std::to_string(i + 1) + "\t" + names[i] + "\t" + std::to_string(96 - i) + "\t" +
                     std::to_string(1000000 - 1000 * i) + "\n";
        if (auto* t = world.find<HighScoreTable>())
            t->Show(table);
        if (auto* field = world.find<InputField>())
            field->text = names[1];
        // The first frames bake the sizes and characters the screen asks for.
        for (int i = 0; i < 4; ++i)
            world.frame(1.0 / 60);
    }
    Input input;
    World world;
    Renderer* renderer = nullptr;
    Ui* ui = nullptr;
};

void countAtlas(benchmark::State& state) {
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    state.counters["atlasWidth"] = atlas.TexWidth;
    state.counters["atlasHeight"] = atlas.TexHeight;
    state.counters["fonts"] = atlas.Fonts.Size;
}

template <std::size_t N> void guiPass(benchmark::State& state, const std::array<const char*, N>& names) {
    Screen screen(names);
    for (auto _ : state)
        screen.ui->buildFrame();
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
    countAtlas(state);
}

template <std::size_t N> void rasterised(benchmark::State& state, const std::array<const char*, N>& names) {
    Screen screen(names);
    for (auto _ : state) {
        screen.ui->draw();
        SDL_RenderFlush(screen.renderer->sdlRenderer());
    }
}

void HighScoresLatinGuiPass(benchmark::State& state) {
    guiPass(state, latinNames);
}
BENCHMARK(HighScoresLatinGuiPass)->Unit(benchmark::kMicrosecond);

void HighScoresWorldNamesGuiPass(benchmark::State& state) {
    guiPass(state, worldNames);
}
BENCHMARK(HighScoresWorldNamesGuiPass)->Unit(benchmark::kMicrosecond);

void HighScoresLatinRasterisedBySoftware(benchmark::State& state) {
    rasterised(state, latinNames);
}
BENCHMARK(HighScoresLatinRasterisedBySoftware)->Unit(benchmark::kMicrosecond);

void HighScoresWorldNamesRasterisedBySoftware(benchmark::State& state) {
    rasterised(state, worldNames);
}
BENCHMARK(HighScoresWorldNamesRasterisedBySoftware)->Unit(benchmark::kMicrosecond);

// Two frames: the one that draws a character the atlas lacks, and the next, which bakes and uploads it.
void HighScoresTwoFramesWithANewCharacter(benchmark::State& state) {
    Screen screen(worldNames);
    auto* field = screen.world.find<InputField>();
    unsigned next = 0x5000;
    for (auto _ : state) {
        char utf8[5] = {};
        field->text = ImTextCharToUtf8(utf8, next++);
        screen.world.frame(1.0 / 60);
        screen.world.frame(1.0 / 60);
    }
    countAtlas(state);
}
BENCHMARK(HighScoresTwoFramesWithANewCharacter)->Unit(benchmark::kMillisecond);

void HighScoresTwoFrames(benchmark::State& state) {
    Screen screen(worldNames);
    for (auto _ : state) {
        screen.world.frame(1.0 / 60);
        screen.world.frame(1.0 / 60);
    }
}
BENCHMARK(HighScoresTwoFrames)->Unit(benchmark::kMillisecond);

// The UI font cache's start: the standard font baked, and the fallback face read (or looked for).
void FontCacheStart(benchmark::State& state, const char* fallback) {
    for (auto _ : state) {
        ImFontAtlas atlas;
        FontCache fonts(atlas, fallback);
        benchmark::DoNotOptimize(fonts.fallback());
    }
}
BENCHMARK_CAPTURE(FontCacheStart, withFallback, Font::fallbackFace().c_str())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FontCacheStart, withoutFallback, "/nonexistent.ttf")->Unit(benchmark::kMillisecond);

} // namespace
