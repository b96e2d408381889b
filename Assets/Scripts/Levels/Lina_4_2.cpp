/*
 * Registers a script with no behaviour; other code finds its object by type.
 */
#include "Scripts/Levels/Lina_4_2.hpp"

#include "engine/scene/Registry.hpp"

ENGINE_REGISTER(Lina_4_2) {}
