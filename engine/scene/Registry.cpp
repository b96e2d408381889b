/*
 * Keeps the table of component types by name and C++ type, and runs their operations on live
 * objects. Types are added during static initialisation, and later lookups search the list in
 * registration order and give null for an unknown name. Registry::send reaches the matching
 * components of an object, while a bound Call reaches only the first of its type.
 */
#include "engine/scene/Registry.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Object.hpp"

#include <stdexcept>

namespace engine {

const FieldInfo* TypeInfo::field(std::string_view fieldName) const {
    for (auto& f : fields)
        if (f.name == fieldName)
            return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view operationName) const {
    for (auto& o : operations)
        if (o.name == operationName)
            return &o;
    return nullptr;
}

const ReadingInfo* TypeInfo::reading(std::string_view readingName) const {
    for (auto& r : readings)
        if (r.name == readingName)
            return &r;
    return nullptr;
}

// Made on first use, so registrations in other source files can run in whatever order their static
// initialisers come.
Registry& Registry::global() {
    static Registry registry;
    return registry;
}

TypeInfo& Registry::addType(std::string name, std::type_index type) {
    // Two classes under one name would make scene files ambiguous: a programming error.
    if (find(name))
        throw std::logic_error("component type \"" + name + "\" is registered twice");
    // Held by pointer, so the returned reference and the pointers from find() stay valid as the
    // list grows.
    types_.push_back(std::make_unique<TypeInfo>(std::move(name), type));
    return *types_.back();
}

const TypeInfo* Registry::find(std::string_view name) const {
    for (auto& t : types_)
        if (t->name == name)
            return t.get();
    return nullptr;
}

const TypeInfo* Registry::find(std::type_index type) const {
    for (auto& t : types_)
        if (t->type == type)
            return t.get();
    return nullptr;
}

bool Registry::send(Object& object, std::string_view operation) {
    bool any = false;
    // A call may add components or make the object go (a scene loaded at once): walk by index and
    // stop when the object is gone.
    Ref<Object> target(object);
    for (std::size_t i = 0; target && i < target->components().size(); ++i) {
        Component& c = *target->components()[i];
        const TypeInfo* info = c.typeInfo();
        const OperationInfo* op = info ? info->operation(operation) : nullptr;
        if (!op || op->takesArgument)
            continue;
        if (auto call = op->bind(nullptr, nullptr)) {
            any = true;
            call(c);
        }
    }
    return any;
}

void Call::operator()() const {
    Object* object = target.get();
    if (!object || !invoke)
        return;
    for (auto& c : object->components())
        if (c->typeInfo() == type) {
            // Return at once: the call may have changed the component list this loop walks.
            invoke(*c);
            return;
        }
}

} // namespace engine
