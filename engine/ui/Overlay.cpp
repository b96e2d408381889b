/*
 * Builds a Dear ImGui window of frame figures and a tree of the world's objects. draw() records
 * the frame time, prints the figures, then lets objectNode() descend from each parentless object
 * through its children. Ticked boxes change nothing during that walk: they queue closures in
 * actions_, which draw() runs after the window is closed.
 */
#include "engine/ui/Overlay.hpp"

#include "engine/core/World.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/Registry.hpp"

#include <cstdlib>
#include <cxxabi.h>
#include <imgui.h>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace engine {

namespace {

// A component's registered name, or its C++ name for engine pieces that scene files do not name.
std::string typeLabel(const Component& c) {
    if (!c.typeName().empty())
        return c.typeName();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the pointer releases it with free.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : typeid(c).name();
}

} // namespace

void Overlay::draw(World& world) {
    const Time& time = world.time();
    frameMs_[next_] = time.unscaledDeltaTime * 1000;
    // The array is a ring: after slot 119 the index returns to 0, and next_ then points at the
    // oldest sample.
    next_ = (next_ + 1) % frameMs_.size();

    ImGui::SetNextWindowPos({10, 10}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({420, 520}, ImGuiCond_FirstUseEver);
    // Nearly opaque: the game's UI underneath must not make the tree hard to read.
    ImGui::SetNextWindowBgAlpha(0.92f);
    if (!ImGui::Begin("Developer (F1)", &open_)) {
        // ImGui wants End() even when Begin() returns false for a collapsed window.
        ImGui::End();
        return;
    }
    ImGui::Text("scene \"%s\"  frame %llu  game time %.2f s", world.sceneName().c_str(),
                static_cast<unsigned long long>(time.frameCount), time.time);
    ImGui::Text("frame %.2f ms  physics steps %d  routines waiting %zu", time.unscaledDeltaTime * 1000,
                time.stepsThisFrame, world.scheduler().waitingCount());
    // Starting at next_ puts the oldest frame on the left and the newest on the right; the scale
    // is fixed at 0 to 50 ms.
    ImGui::PlotLines("##frames", frameMs_.data(), static_cast<int>(frameMs_.size()), static_cast<int>(next_),
                     "ms", 0, 50, {0, 40});
    if (Renderer* renderer = world.service<Renderer>()) {
        const DrawStats& s = renderer->lastDrawStats();
        ImGui::Text("sprites drawn %d  culled %d  copies %d", s.sprites, s.culled, s.pieces);
    }
    ImGui::Text("objects %zu  time scale %.2f", world.objects().size(), time.timeScale);
    ImGui::Separator();
    // The tree is walked first and the ticked boxes applied after, as their hooks may make objects.
    std::vector<Object*> roots;
    for (auto& object : world.objects())
        if (!object->transform().parent())
            roots.push_back(object.get());
    if (ImGui::BeginChild("objects"))
        for (Object* root : roots)
            objectNode(*root);
    // Like End(), needed whatever BeginChild() returned.
    ImGui::EndChild();
    ImGui::End();
    // Moved to a local so the hooks run with actions_ already detached; clear() is there because a
    // moved-from vector has no promised content.
    auto actions = std::move(actions_);
    actions_.clear();
    for (auto& action : actions)
        action();
}

void Overlay::objectNode(Object& object) {
    // The object's address keeps the repeated labels "##active" and "node" distinct between
    // objects.
    ImGui::PushID(&object);
    bool active = object.activeSelf();
    // The target is tested when the action runs, as an earlier action in the same batch may have
    // removed it.
    if (ImGui::Checkbox("##active", &active))
        actions_.push_back([target = Ref<Object>(object), active] {
            if (target)
                target->setActive(active);
        });
    ImGui::SameLine();
    const bool dim = !object.activeInHierarchy();
    if (dim)
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // The id is the fixed "node", so a changed name or the added " (removing)" does not fold an
    // open node.
    const bool open =
        ImGui::TreeNode("node", "%s%s", object.name().c_str(), object.removalPending() ? " (removing)" : "");
    // Popped before the children are drawn, so each one chooses its own colour.
    if (dim)
        ImGui::PopStyleColor();
    if (open) {
        const Vec3 p = object.transform().position();
        ImGui::TextDisabled("position (%.2f, %.2f, %.2f)  layer %s", p.x, p.y, p.z,
                            object.layerName().c_str());
        for (auto& component : object.components()) {
            ImGui::PushID(component.get());
            bool enabled = component->enabled();
            if (ImGui::Checkbox("##enabled", &enabled))
                actions_.push_back([target = Ref<Component>(component.get()), enabled] {
                    if (target)
                        target->setEnabled(enabled);
                });
            ImGui::SameLine();
            const TypeInfo* info = component->typeInfo();
            if (ImGui::TreeNode("component", "%s", typeLabel(*component).c_str())) {
                if (info)
                    for (const FieldInfo& field : info->fields)
                        ImGui::BulletText("%s", field.name.c_str());
                ImGui::TreePop();
            }
            ImGui::PopID();
        }
        for (Object* child : object.transform().children())
            objectNode(*child);
        // TreePop() belongs only to a TreeNode() that returned true, hence its place inside the
        // branch.
        ImGui::TreePop();
    }
    ImGui::PopID();
}

} // namespace engine
