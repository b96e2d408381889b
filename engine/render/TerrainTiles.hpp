#pragma once

#include "engine/scene/SceneLibrary.hpp"

namespace engine {

// Gives each terrain run whose legend names a tile a SpriteRenderer that repeats the tile once per
// cell across the run, then hands the run to the next builder (colliders, for instance). Install it
// as the world's TerrainBuilder service before scenes are loaded.
class TerrainTiles : public TerrainBuilder {
public:
    // next, when given, builds each run after this one; it must outlive this builder.
    explicit TerrainTiles(TerrainBuilder* next = nullptr) : next_(next) {}

    void build(Object& run, const TerrainRun& layout, LoadContext& ctx) override;

    // Sorting order of the tiles (terrain usually sits behind characters).
    int sortingOrder = 0;

private:
    TerrainBuilder* next_;
};

} // namespace engine
