/*
 * Registers a marker script that has no fields or operations.
 */
#include "Scripts/GamePlayCanvas.hpp"

#include "engine/scene/Registry.hpp"

ENGINE_REGISTER(GamePlayCanvas) {}
