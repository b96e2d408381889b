/*
 * Registers the new-world card's marker type, without fields or operations.
 */
#include "Scripts/NextLexelCanvas.hpp"

#include "engine/scene/Registry.hpp"

ENGINE_REGISTER(NextLexelCanvas) {}
