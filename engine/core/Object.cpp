/*
 * Computes world positions, rotations and scales by walking up the parents on each call, so no
 * world value is stored that could go stale. Setters for world values turn them into local ones
 * through the parent and end in the local setters, which raise the version. Reparenting, changes
 * of the active flag and components attached to a live object are reported to the World.
 */
#include "engine/core/Object.hpp"

#include "engine/core/Component.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/scene/LayerTable.hpp"

#include <algorithm>

namespace engine {

namespace {

// A 2D affine map: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    // The product applies o first and this map second.
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 inverseApply(Vec2 p) const {
        float det = a * d - b * c;
        // A map flattened by a zero scale cannot be inverted; every point then maps back to (0,
        // 0).
        if (std::fabs(det) < 1e-12f)
            return {};
        float x = p.x - tx, y = p.y - ty;
        return {(d * x - c * y) / det, (-b * x + a * y) / det};
    }
};

Affine localMatrix(Vec3 position, float rotation, Vec3 scale) {
    float r = rotation * degToRad, cs = std::cos(r), sn = std::sin(r);
    // Scales first, then rotates, then moves: with rotation 90 and scale (2, 1), the point (1, 0)
    // lands at position + (0, 2).
    return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y};
}

Affine worldMatrix(const Object* object) {
    Affine m;
    for (const Object* o = object; o; o = o->transform().parent()) {
        const Transform& t = o->transform();
        // Each parent goes on the left, so a point passes through the innermost object's map first
        // and the root's last.
        m = localMatrix(t.localPosition(), t.localRotation(), t.localScale()) * m;
    }
    return m;
}

} // namespace

void Transform::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    touched();
}

void Transform::setLocalRotation(float degrees) {
    localRotation_ = degrees;
    touched();
}

void Transform::setLocalScale(Vec3 s) {
    localScale_ = s;
    touched();
}

Vec3 Transform::position() const {
    Vec2 p = parent_ ? worldMatrix(parent_).apply(localPosition_.xy()) : localPosition_.xy();
    float z = 0;
    for (const Object* o = &owner_; o; o = o->transform().parent())
        z += o->transform().localPosition_.z;
    return {p.x, p.y, z};
}

void Transform::setPosition(Vec3 world) {
    Vec2 local = parent_ ? worldMatrix(parent_).inverseApply(world.xy()) : world.xy();
    float parentZ = parent_ ? parent_->transform().position().z : 0;
    // Depths add up along the parents, so the local one is a difference: world z 5 under a parent
    // at 3 gives 2.
    setLocalPosition({local.x, local.y, world.z - parentZ});
}

float Transform::rotation() const {
    float r = 0;
    for (const Object* o = &owner_; o; o = o->transform().parent())
        r += o->transform().localRotation_;
    return r;
}

void Transform::setRotation(float degrees) {
    setLocalRotation(degrees - (parent_ ? parent_->transform().rotation() : 0));
}

// Multiplies axis by axis and ignores rotations, so under a rotated, unevenly scaled parent it
// only approximates the real shape.
Vec3 Transform::lossyScale() const {
    Vec3 s{1, 1, 1};
    for (const Object* o = &owner_; o; o = o->transform().parent()) {
        Vec3 l = o->transform().localScale_;
        s = {s.x * l.x, s.y * l.y, s.z * l.z};
    }
    return s;
}

Vec2 Transform::toWorld(Vec2 local) const {
    return worldMatrix(&owner_).apply(local);
}
Vec2 Transform::toLocal(Vec2 world) const {
    return worldMatrix(&owner_).inverseApply(world);
}

void Transform::setParent(Object* parent, bool keepWorld) {
    if (parent == parent_)
        return;
    // Starts at the new parent itself, so an object cannot become its own parent either; a cycle
    // would make the walks up the parents endless.
    for (Object* p = parent; p; p = p->transform().parent_)
        if (p == &owner_) {
            log::error("cannot put \"", owner_.name(), "\" under its own descendant \"", parent->name(),
                       "\"");
            return;
        }
    // Read before relinking, because these values go through the old parent_.
    Vec3 pos = position();
    float rot = rotation();
    Vec3 scale = lossyScale();
    if (parent_)
        std::erase(parent_->transform().children_, &owner_);
    parent_ = parent;
    if (parent_)
        parent_->transform().children_.push_back(&owner_);
    if (keepWorld) {
        Vec3 ps = parent_ ? parent_->transform().lossyScale() : Vec3{1, 1, 1};
        // A parent scale near zero cannot be divided out; the world scale is then taken as the
        // local one.
        auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
        localScale_ = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
        setRotation(rot);
        setPosition(pos);
    }
    // A new chain of parents must read as a change even if the sum of versions happens to match.
    version_ += 1u << 20;
    owner_.world().activeChanged(owner_);
}

// Goes down one name at a time, taking the first child that matches, without backtracking: with
// two children named Canvas, only the first is searched for "Canvas/Score". An empty path gives
// this object.
Object* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        Object* next = nullptr;
        for (Object* child : at->children_)
            if (child->name() == part) {
                next = child;
                break;
            }
        if (!next)
            return nullptr;
        if (slash == std::string_view::npos)
            return next;
        at = &next->transform();
        path.remove_prefix(slash + 1);
    }
    return &owner_;
}

std::uint64_t Transform::version() const {
    std::uint64_t v = 0;
    for (const Object* o = &owner_; o; o = o->transform().parent())
        v += o->transform().version_;
    return v;
}

Object::Object(World& world, std::string name) : world_(world), name_(std::move(name)), transform_(*this) {}

Object::~Object() = default;

std::string Object::path() const {
    std::string p = name_;
    for (const Object* o = transform_.parent(); o; o = o->transform().parent())
        p = o->name() + "/" + p;
    return p;
}

void Object::setActive(bool active) {
    if (active == activeSelf_)
        return;
    activeSelf_ = active;
    world_.activeChanged(*this);
}

void Object::setLayer(int layer) {
    if (layer >= 0 && layer < world_.layers().count())
        layer_ = layer;
}

const std::string& Object::layerName() const {
    return world_.layers().name(layer_);
}

bool Object::setLayer(std::string_view name) {
    int index = world_.layers().index(name);
    if (index < 0)
        return false;
    layer_ = index;
    return true;
}

void Object::addComponent(std::unique_ptr<Component> component) {
    // Set before the World hears of the component, whose object() dereferences this pointer.
    component->object_ = this;
    components_.push_back(std::move(component));
    if (live_)
        world_.componentAttached(*components_.back());
}

void Object::refreshActive() {
    // Uses the parent's stored flag, so parents must be refreshed before their children.
    activeInHierarchy_ = activeSelf_ && (!transform_.parent() || transform_.parent()->activeInHierarchy_);
}

} // namespace engine
