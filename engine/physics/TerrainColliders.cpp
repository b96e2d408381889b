#include "engine/physics/TerrainColliders.hpp"

#include "engine/physics/BoxCollider.hpp"

namespace engine {

void TerrainColliders::build(Object& run, const TerrainRun& piece, LoadContext&) {
    // The run object sits at the middle of its cells.
    auto& box = run.add<BoxCollider>();
    box.setSize({piece.cellSize * static_cast<float>(piece.cells), piece.cellSize});
    box.setTrigger(!piece.solid);
}

} // namespace engine
