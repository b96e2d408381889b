/*
 * Answers one condition of an input script from the state of the world at the moment of the call,
 * keeping nothing between calls. readCondition finds the named object, tries the built-in names in
 * a fixed order, and then falls back to the readings that the object's components publish through
 * their type info. A result with text says why the question cannot be answered as written, while a
 * false without text means the condition does not hold at present.
 */
#include "engine/app/InputConditions.hpp"

#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/Registry.hpp"

namespace engine {
namespace {

// Splits at the first slash only: "A/B/C" looks up "A" by name and hands "B/C" to its transform.
// Without a slash, substr takes the whole path as the name.
Object* findObject(const World& world, const std::string& path) {
    const std::size_t slash = path.find('/');
    Object* root = world.findByName(std::string_view(path).substr(0, slash));
    if (!root || slash == std::string::npos)
        return root;
    return root->transform().find(std::string_view(path).substr(slash + 1));
}

// The reading of one of the object's scripts, or null.
const ReadingInfo* findReading(const Object& object, const std::string& name, const Component*& owner) {
    // The first component with a reading of that name wins. owner is set only on a match, and the
    // reading must be evaluated on that same component.
    for (const auto& component : object.components()) {
        const TypeInfo* info = component->typeInfo();
        if (const ReadingInfo* reading = info ? info->reading(name) : nullptr) {
            owner = component.get();
            return reading;
        }
    }
    return nullptr;
}

std::string unknownValue(const Object& object, const std::string& name) {
    // These are the names readCondition handles itself, so a new built-in name belongs here too.
    std::string known = "x, y, vx, vy, active";
    for (const auto& component : object.components())
        if (const TypeInfo* info = component->typeInfo())
            for (const ReadingInfo& reading : info->readings)
                known += ", " + reading.name;
    return object.name() + " has no value '" + name + "' (it has " + known + ")";
}

bool touches(const Object& object, std::uint32_t mask) {
    for (const auto& component : object.components())
        if (auto* collider = dynamic_cast<const Collider*>(component.get());
            collider && collider->touchesLayers(mask))
            return true;
    // An inactive child is skipped with its whole subtree; the starting object's own active state
    // is not tested here.
    for (const Object* child : object.transform().children())
        if (child->activeInHierarchy() && touches(*child, mask))
            return true;
    return false;
}

} // namespace

ConditionResult readCondition(const World& world, const InputCondition& c) {
    using Kind = InputCondition::Kind;
    // Comes before the object lookup because c.object holds a scene name for this kind.
    if (c.kind == Kind::scene)
        return {world.sceneName() == c.object, {}};
    const Object* object = findObject(world, c.object);
    if (!object)
        return {};
    if (c.kind == Kind::touches) {
        const int layer = world.layers().index(c.name);
        // Must precede the shift below, since shifting by a negative count is undefined.
        if (layer < 0)
            return {false, "no layer '" + c.name + "' (the layers are in Physics.json)"};
        return {touches(*object, 1u << layer), {}};
    }
    if (c.kind == Kind::flag && c.name == "active")
        return {object->activeInHierarchy(), {}};
    // Built-in names are tested before the readings, so a script's own "x" cannot be reached by a
    // value condition.
    if (c.kind == Kind::value && (c.name == "x" || c.name == "y")) {
        const Vec3 p = object->transform().position();
        return {c.passes(c.name == "x" ? p.x : p.y), {}};
    }
    if (c.kind == Kind::value && (c.name == "vx" || c.name == "vy")) {
        const Rigidbody* body = object->get<Rigidbody>();
        if (!body)
            return {false, object->name() + " has no body, so no " + c.name};
        const Vec2 v = body->velocity();
        return {c.passes(c.name == "vx" ? v.x : v.y), {}};
    }
    const Component* owner = nullptr;
    const ReadingInfo* reading = findReading(*object, c.name, owner);
    if (!reading)
        return {false, unknownValue(*object, c.name)};
    const double value = reading->read(*owner);
    // A number cannot stand as a flag, but the reverse works: a flag reading may be compared as a
    // value.
    if (c.kind == Kind::flag) {
        if (!reading->flag)
            return {false, "'" + c.name + "' of " + object->name() + " is a number: compare it (" + c.name +
                               " >= 1)"};
        return {value != 0, {}};
    }
    return {c.passes(value), {}};
}

} // namespace engine
