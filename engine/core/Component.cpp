/*
 * Passes on real changes of a component's enabled flag and finds its registered type from its
 * dynamic class.
 */
#include "engine/core/Component.hpp"

#include "engine/core/World.hpp"
#include "engine/scene/Registry.hpp"

namespace engine {

void Component::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (object_)
        world().enabledChanged(*this);
}

const TypeInfo* Component::typeInfo() const {
    // A null result is not remembered, so an unregistered type is looked up again on the next
    // call.
    if (!typeInfo_)
        typeInfo_ = Registry::global().find(std::type_index(typeid(*this)));
    return typeInfo_;
}

const std::string& Component::typeName() const {
    static const std::string none;
    const TypeInfo* info = typeInfo();
    return info ? info->name : none;
}

} // namespace engine
