#pragma once

#include "engine/core/Script.hpp"

// Marks the new-world card, a child of the level session: shown for 3 seconds before the first
// stage of a new level.
class NextLexelCanvas : public engine::Script {};
