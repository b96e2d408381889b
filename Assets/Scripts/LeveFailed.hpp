#pragma once

#include "engine/core/Script.hpp"

// Marks a stage's failure notice, which the stage script of 1_3 removes once the stage is passed
// with a star.
class LeveFailed : public engine::Script {};
