/*
 * Emits the pointer interface's virtual destructor out of line, in one place.
 */
#include "engine/ui/PointerTarget.hpp"

namespace engine {

PointerTarget::~PointerTarget() = default;

} // namespace engine
