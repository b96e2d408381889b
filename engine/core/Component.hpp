#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"

#include <cstdint>
#include <string>

namespace engine {

class TypeInfo;

// A part of an object: engine pieces (bodies, colliders, sprites...) and scripts alike.
//
// Lifecycle, in order: created (when the object is live and active for the first time), enabled (each
// time it becomes active and enabled), disabled (each time that stops), removed (when the object goes,
// only if created ran). Hooks run on the main thread; a hook may make, change or remove other objects.
class Component : public Tracked {
public:
    Component() = default;

    Object& object() const { return *object_; }
    Transform& transform() const { return object_->transform(); }
    World& world() const { return object_->world(); }

    // A disabled component keeps its state but gets no frame hooks (and a renderer draws nothing).
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled and on an object that is active in its hierarchy.
    bool activeAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

    // The registered type of this component (set when made by name or registered), or null.
    const TypeInfo* typeInfo() const;
    // The registered name of this component's type, or "" when it is not registered.
    const std::string& typeName() const;

protected:
    virtual void onCreated() {}
    virtual void onEnabled() {}
    virtual void onDisabled() {}
    virtual void onRemoved() {}

private:
    friend class Object;
    friend class World;
    Object* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool running_ = false; // onEnabled ran and onDisabled has not
    bool removed_ = false;
    std::uint64_t serial_ = 0; // creation order among live components
    mutable const TypeInfo* typeInfo_ = nullptr;
};

} // namespace engine
