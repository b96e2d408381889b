#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace engine {

class Object;
class World;

// The developer overlay (F1): a Dear ImGui window with the frame time, the physics steps of the frame,
// the waiting routines and the live object tree with each object's components and their registered
// fields. Closed, it costs nothing: the UI system does not call it.
class Overlay {
public:
    // Shown now; F1 toggles it.
    bool isOpen() const { return open_; }
    void toggle() { open_ = !open_; }
    void setOpen(bool open) { open_ = open; }
    // Builds the window inside the current ImGui frame.
    void draw(World& world);

private:
    void objectNode(Object& object);

    bool open_ = false;
    // Recent frame times, milliseconds, for the graph.
    std::array<float, 120> frameMs_{};
    std::size_t next_ = 0;
    // Changes asked for with the window's check boxes, made once the window is built.
    std::vector<std::function<void()>> actions_;
};

} // namespace engine
