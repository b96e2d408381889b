#include "engine/render/TerrainTiles.hpp"

#include "engine/core/Object.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Assets.hpp"
#include "engine/scene/LoadContext.hpp"

namespace engine {

namespace {

// The tile as drawn in a cell: centred on it, whatever pivot the picture has for other uses. The
// centred copy is cached beside the original so every run shares one texture.
std::shared_ptr<const Sprite> centredTile(Assets& assets, std::shared_ptr<const Sprite> tile) {
    if (tile->pivot == Vec2{0.5f, 0.5f})
        return tile;
    const std::string key = tile->path + "@cell";
    if (auto cached = assets.cached<Sprite>(key))
        return cached;
    auto centred = std::make_shared<Sprite>(*tile);
    centred->pivot = {0.5f, 0.5f};
    assets.store<Sprite>(key, std::shared_ptr<const Sprite>(centred));
    return centred;
}

} // namespace

void TerrainTiles::build(Object& run, const TerrainRun& layout, LoadContext& ctx) {
    if (!layout.tile.empty()) {
        std::string error;
        if (auto tile = Sprite::loadAsset(ctx.assets(), layout.tile, error)) {
            auto& tiles = run.add<SpriteRenderer>();
            tiles.sprite = centredTile(ctx.assets(), std::move(tile));
            tiles.sortingOrder = sortingOrder;
            // The run's object sits at the run's centre; one picture fills each cell.
            tiles.size = {static_cast<float>(layout.cells) * layout.cellSize, layout.cellSize};
            tiles.tiling = {static_cast<float>(layout.cells), 1};
        } else {
            ctx.error("run " + run.name() + ": tile: " + error);
        }
    }
    if (next_)
        next_->build(run, layout, ctx);
}

} // namespace engine
