#include "engine/physics/TerrainColliders.hpp"

#include "engine/physics/BoxCollider.hpp"

namespace engine {

void TerrainColliders::build(Object& run, const TerrainRun& spec, LoadContext&) {
    // The run object sits at the middle of its cells.
    auto& box = run.add<BoxCollider>();
    box.setSize({spec.cellSize * static_cast<float>(spec.cells), spec.cellSize});
    box.setTrigger(!spec.solid);
}

} // namespace engine
