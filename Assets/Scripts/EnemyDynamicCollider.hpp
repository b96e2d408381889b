#pragma once

#include "engine/core/Script.hpp"

// An empty marker on the child of an enemy that carries the collider of a falling corpse. The enemy
// switches the child off on its first frame and on again when a corpse starts to fall.
class EnemyDynamicCollider : public engine::Script {};
