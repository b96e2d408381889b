/*
 * Registers a component whose two argument-less operations set the active state of the objects in
 * targets, skipping references that give no object.
 */
#include "engine/scene/ObjectSwitch.hpp"

#include "engine/scene/Registry.hpp"

namespace engine {

ENGINE_REGISTER(ObjectSwitch) {
    t.field("targets", &ObjectSwitch::targets);
    t.operation("SwitchOn", &ObjectSwitch::SwitchOn);
    t.operation("SwitchOff", &ObjectSwitch::SwitchOff);
}

void ObjectSwitch::set(bool active) {
    for (const Ref<Object>& target : targets)
        if (Object* o = target.get())
            o->setActive(active);
}

} // namespace engine
