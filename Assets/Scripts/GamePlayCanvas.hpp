#pragma once

#include "engine/core/Script.hpp"

// Marks the in-play display canvas (lives, score, stage, stars), a child of the level session.
class GamePlayCanvas : public engine::Script {};
