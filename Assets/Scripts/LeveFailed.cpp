/*
 * Registers the marker script, which has no fields or operations.
 */
#include "Scripts/LeveFailed.hpp"

#include "engine/scene/Registry.hpp"

ENGINE_REGISTER(LeveFailed) {}
