/*
 * Registers a marker script that has no fields to expose.
 */
#include "Scripts/EnemyDynamicCollider.hpp"

#include "engine/scene/Registry.hpp"

ENGINE_REGISTER(EnemyDynamicCollider) {}
