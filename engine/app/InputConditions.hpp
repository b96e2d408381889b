#pragma once

#include "engine/input/InputScript.hpp"

namespace engine {

class World;

// Reads an input script's condition off the world's objects. An object is found by name (the first
// active one) or by path ("LevelSession/GameEndCanvas"); it may not be there yet, which reads as "does
// not hold". Values: x and y (world position), vx and vy (its body's velocity), and the readings its
// scripts register (every number or flag field, plus what t.reading() lists). Flags: active, and
// the flag readings.
ConditionResult readCondition(const World& world, const InputCondition& condition);

} // namespace engine
