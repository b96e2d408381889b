#pragma once

#include "engine/scene/SceneLibrary.hpp"

namespace engine {

// Gives each terrain run a box collider covering its cells and the runs stacked below it: solid
// ground, or a trigger zone (water, ladders, weightless air) for runs the legend marks "solid": false. The
// run object already carries the legend's layer. Chain it after the tile builder, or install it alone as the
// TerrainBuilder service.
class TerrainColliders : public TerrainBuilder {
public:
    void build(Object& run, const TerrainRun& piece, LoadContext& ctx) override;
};

} // namespace engine
