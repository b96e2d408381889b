#pragma once

#include "engine/core/Routine.hpp"

#include <cstdint>
#include <vector>

namespace engine {

class World;

// The wait list of every suspended routine. A routine leaves it when resumed or when its frame is
// destroyed, so no handle in it can dangle.
class Scheduler {
public:
    explicit Scheduler(World& world) : world_(world) {}

    // Puts a suspended routine on the list for the wait its promise describes.
    void enqueue(Routine::Handle handle);
    // Takes a routine off the list (its frame is about to be destroyed).
    void remove(Routine::promise_type& promise);
    // Resumes every routine whose wait has elapsed, in the order they began waiting.
    void resumeDue();
    // Routines waiting now.
    std::size_t waitingCount() const { return count_; }

    // Resumes one routine and frees its owner's ended routines; used for a routine's first run too.
    static void run(Routine::Handle handle);

private:
    World& world_;
    std::vector<Routine::Handle> entries_; // null where an entry left the list
    std::size_t count_ = 0;
};

} // namespace engine
