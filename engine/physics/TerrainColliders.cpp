#include "engine/physics/TerrainColliders.hpp"

#include "engine/physics/BoxCollider.hpp"

namespace engine {

void TerrainColliders::build(Object& run, const TerrainRun& piece, LoadContext&) {
    if (piece.colliderRows == 0)
        return;
    // The run object sits at the middle of its cells; a stack reaches down from there.
    auto& box = run.add<BoxCollider>();
    const float rows = static_cast<float>(piece.colliderRows);
    box.setSize({piece.cellSize * static_cast<float>(piece.cells), piece.cellSize * rows});
    box.setOffset({0, -piece.cellSize * (rows - 1) / 2});
    box.setTrigger(!piece.solid);
}

} // namespace engine
