/*
 * Starts, stops and frees the coroutines a script owns. startRoutine lists a routine in routines_
 * and runs it up to its first wait. The stop methods destroy a suspended frame at once but only
 * flag a running one, which reapRoutines frees later.
 */
#include "engine/core/Script.hpp"

#include "engine/core/World.hpp"

#include <algorithm>

namespace engine {

Script::~Script() {
    stopAllRoutines();
}

RoutineId Script::startRoutine(Routine routine) {
    // An empty or finished routine gets 0, which no started routine has because ids count up from
    // 1.
    if (routine.done())
        return 0;
    Routine::Handle h = routine.release();
    auto& p = h.promise();
    p.owner = this;
    p.scheduler = &world().scheduler();
    p.state = std::make_shared<RoutineState>();
    RoutineId id = nextRoutine_++;
    // Listed before the first run, so a stopAllRoutines call from inside that run finds it.
    routines_.push_back({id, h, p.state});
    Scheduler::run(h);
    return id;
}

void Script::stopRoutine(RoutineId id) {
    for (auto it = routines_.begin(); it != routines_.end(); ++it) {
        if (it->id != id)
            continue;
        if (it->state->running) {
            it->state->cancelled = true;
            return;
        }
        // Copied and erased first, because locals destroyed with the frame may call back into this
        // script and change routines_.
        Running r = *it;
        routines_.erase(it);
        r.handle.destroy();
        return;
    }
}

void Script::stopAllRoutines() {
    // Frames are destroyed from a moved-out list: a routine's locals may run code as they go.
    std::vector<Running> stopped;
    std::erase_if(routines_, [&](Running& r) {
        if (r.state->running) {
            r.state->cancelled = true;
            return false;
        }
        stopped.push_back(r);
        return true;
    });
    for (Running& r : stopped)
        r.handle.destroy();
}

std::size_t Script::routineCount() const {
    return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(),
                                                  [](const Running& r) { return !r.state->cancelled; }));
}

void Script::reapRoutines() {
    std::vector<Running> ended;
    std::erase_if(routines_, [&](Running& r) {
        if (r.state->running || !(r.handle.done() || r.state->cancelled))
            return false;
        ended.push_back(r);
        return true;
    });
    for (Running& r : ended)
        r.handle.destroy();
}

} // namespace engine
