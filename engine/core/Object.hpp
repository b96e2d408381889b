#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Component;
class Object;
class World;

// Where an object sits: local position, rotation about the depth axis (degrees, counter-clockwise) and
// scale, relative to its parent. World values are computed through the parents on demand.
class Transform {
public:
    explicit Transform(Object& owner) : owner_(owner) {}

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p);
    float localRotation() const { return localRotation_; }
    void setLocalRotation(float degrees);
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);

    // Position in the world; setting it keeps the parent and moves this object (and its children).
    Vec3 position() const;
    void setPosition(Vec3 world);
    // Rotation in the world, degrees.
    float rotation() const;
    void setRotation(float degrees);
    // Scale in the world (the product of the scales up the parents).
    Vec3 lossyScale() const;

    // A local point of this object in world coordinates, and back.
    Vec2 toWorld(Vec2 local) const;
    Vec2 toLocal(Vec2 world) const;

    Object* parent() const { return parent_; }
    // Reparents; keepWorld keeps the world position, rotation and scale. Null makes it a root.
    void setParent(Object* parent, bool keepWorld = true);
    const std::vector<Object*>& children() const { return children_; }
    // A descendant by a path of names ("Canvas/Score"), or null.
    Object* find(std::string_view path) const;

    // Grows on every change of this transform or an ancestor's, so systems can tell a script moved it.
    std::uint64_t version() const;

private:
    friend class World;
    friend class Object;
    void touched() { ++version_; }

    Object& owner_;
    Vec3 localPosition_;
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    std::uint64_t version_ = 0;
};

// A scene object: a name, an active flag, a physics layer, a transform and components. Objects are
// made and removed only through the World; scripts hold them through Ref<Object>.
class Object : public Tracked {
public:
    Object(World& world, std::string name);
    ~Object() override;

    World& world() const { return world_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // Names from the root down, joined by "/": how scene files refer to objects.
    std::string path() const;

    // Own active flag, and whether it and all its parents are active.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // Physics layer as an index into the project's layer table, and by name.
    int layer() const { return layer_; }
    void setLayer(int layer);
    const std::string& layerName() const;
    // Sets the layer by name; false (and no change) when the project has no such layer.
    bool setLayer(std::string_view name);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Adds a component made from the arguments. Its created hook runs at once when the object is live
    // and active (otherwise when it is first activated).
    template <class T, class... Args> T& add(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        addComponent(std::move(component));
        return ref;
    }
    // Adds a component made elsewhere (by type name, for instance).
    void addComponent(std::unique_ptr<Component> component);
    // The first component of type T (or derived from it) on this object, or null.
    template <class T> T* get() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
        return nullptr;
    }
    // All components of type T on this object.
    template <class T> std::vector<T*> getAll() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                out.push_back(t);
        return out;
    }
    // The first T on this object or a descendant (depth first); includeInactive also looks into
    // inactive descendants.
    template <class T> T* getInChildren(bool includeInactive = false) const {
        if (auto* t = get<T>())
            return t;
        for (Object* child : transform_.children())
            if (includeInactive || child->activeSelf())
                if (auto* t = child->getInChildren<T>(includeInactive))
                    return t;
        return nullptr;
    }
    // The first T on this object or an ancestor.
    template <class T> T* getInParent() const {
        for (const Object* o = this; o; o = o->transform_.parent())
            if (auto* t = o->get<T>())
                return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Creation serial: lower numbers were created earlier.
    std::uint64_t serial() const { return serial_; }
    // True once removal was asked for; the object stays usable until the end of the frame it is due.
    bool removalPending() const { return removalPending_; }
    // True while the object is part of the world (not a template being built or already gone).
    bool live() const { return live_; }
    // True for objects kept across scene loads.
    bool survivesSceneLoads() const { return persistent_; }

private:
    friend class World;
    friend class Transform;
    void refreshActive();

    World& world_;
    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    int layer_ = 0;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    std::uint64_t serial_ = 0;
    bool removalPending_ = false;
    bool live_ = false;
    bool persistent_ = false;
    bool everActive_ = false;
    double removeAtTime_ = 0;
    std::uint64_t removeAfterFrame_ = 0;
};

} // namespace engine
