/*
 * Registers the marker type with the engine and adds no behaviour.
 */
#include "Scripts/Levels/Gravity_4_4.hpp"

#include "engine/scene/Registry.hpp"

ENGINE_REGISTER(Gravity_4_4) {}
