#pragma once

#include "engine/core/Script.hpp"

// Marks Lina's object in stage 4_2: Rami switches it off when the boy leaves the water.
class Lina_4_2 : public engine::Script {};
