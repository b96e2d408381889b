#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <SDL.h>
#include <benchmark/benchmark.h>

using namespace engine;

namespace {

constexpr int spriteCount = 2000;

// A 16 x 16 picture with a transparent border, as the game's pixel art has.
std::shared_ptr<const Sprite> pictureOf(std::uint32_t colour) {
    auto s = std::make_shared<Sprite>();
    s->width = s->height = 16;
    s->pixels.assign(256, colour);
    for (int i = 0; i < 16; ++i)
        s->pixels[static_cast<std::size_t>(i)] = s->pixels[static_cast<std::size_t>(i * 16)] = 0;
    return s;
}

// 2,000 sprites of 8 pictures (16 x 16 pixels, one unit), all inside a 1280 x 720 view: half of them
// facing the other way, one in ten tinted half transparent, one in fifty turned, in two sorting
// orders and three depths. state.range(0) is the screen pixels per picture pixel: 1 draws the art at
// its own size (16 x 16 on screen), 2 at twice that. Each frame ends by reading one pixel back, which
// waits for the drawing to finish: the time includes the rasterising, not only the queueing.
void drawSprites(benchmark::State& state, bool software) {
    World world;
    RendererOptions options;
    options.headless = true;
    options.software = software;
    options.frameCap = 0;
    auto& renderer = world.addSystem<Renderer>(world, options);
    if (!renderer.ok()) {
        state.SkipWithError(renderer.error().c_str());
        return;
    }
    const float pixelsPerUnit = 16.0f * static_cast<float>(state.range(0));
    world.create("camera").add<Camera>().lensSize = 720.0f / 2 / pixelsPerUnit;
    const float halfW = 640 / pixelsPerUnit, halfH = 360 / pixelsPerUnit;
    std::vector<std::shared_ptr<const Sprite>> pictures;
    for (std::uint32_t i = 0; i < 8; ++i)
        pictures.push_back(pictureOf(0x204060FFu + i * 0x10101000u));
    for (int i = 0; i < spriteCount; ++i) {
        Object& o = world.create("s");
        const float across = static_cast<float>(i % 50) / 50, up = static_cast<float>(i / 50) / 40;
        o.transform().setPosition({-halfW + 0.5f + across * (2 * halfW - 1),
                                   -halfH + 0.5f + up * (2 * halfH - 1), static_cast<float>(i % 3)});
        auto& sr = o.add<SpriteRenderer>();
        sr.sprite = pictures[static_cast<std::size_t>(i) % pictures.size()];
        sr.sortingOrder = i % 2;
        if (i % 2 == 1)
            o.transform().setLocalScale({-1, 1, 1});
        if (i % 10 == 4)
            sr.color = {1, 0.5f, 0.5f, 0.5f};
        if (i % 50 == 8)
            o.transform().setRotation(static_cast<float>(i % 360));
    }
    for (auto _ : state) {
        world.frame(1.0 / 60);
        std::uint32_t pixel = 0;
        const SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(renderer.sdlRenderer(), &one, SDL_PIXELFORMAT_RGBA8888, &pixel, 4);
        benchmark::DoNotOptimize(pixel);
    }
    state.counters["drawn"] = renderer.lastDrawStats().sprites;
    state.counters["culled"] = renderer.lastDrawStats().culled;
}

void BM_Draw2000SpritesSoftware(benchmark::State& state) {
    drawSprites(state, true);
}
void BM_Draw2000SpritesOffscreenGL(benchmark::State& state) {
    drawSprites(state, false);
}

} // namespace

BENCHMARK(BM_Draw2000SpritesSoftware)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw2000SpritesOffscreenGL)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
