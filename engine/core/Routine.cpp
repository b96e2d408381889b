/*
 * Parks waiting coroutines and resumes them when their wait is over. Awaiting a wait stores its
 * terms in the promise and queues the handle; resumeDue() takes due entries out and runs them
 * until they wait again or end. A queued promise knows its slot in entries_, so it can leave
 * without a search.
 */
#include "engine/core/Routine.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Scheduler.hpp"
#include "engine/core/Script.hpp"
#include "engine/core/World.hpp"

#include <exception>

namespace engine {

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log::error("a routine of ", owner ? owner->typeName() : "?", " failed and ended: ", e.what());
    } catch (...) {
        log::error("a routine of ", owner ? owner->typeName() : "?", " failed and ended");
    }
}

Routine::promise_type::~promise_type() {
    // A frame destroyed while waiting must not leave its handle in the queue.
    if (queued && scheduler)
        scheduler->remove(*this);
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
    auto& child = handle_.promise();
    child.owner = parent.promise().owner;
    child.scheduler = parent.promise().scheduler;
    child.state = parent.promise().state;
    child.continuation = parent;
    // Starts the child at once; its own waits queue under the owner and state copied above.
    return handle_;
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    if (!p.scheduler || (p.state && p.state->cancelled))
        return; // stopped while running: its owner frees it once control is back
    const Time& time = p.owner->world().time();
    p.waitKind = kind;
    // Even a wait of 0 seconds lasts until the next frame: queued in frame 10, it is ready from
    // frame 11.
    p.readyFrame = time.frameCount + 1;
    p.due = (kind == WaitKind::unscaledSeconds ? time.unscaledTime : time.time) + seconds;
    p.condition = std::move(condition);
    p.scheduler->enqueue(h);
}

void Scheduler::enqueue(Routine::Handle handle) {
    auto& p = handle.promise();
    p.queued = true;
    p.queueIndex = entries_.size();
    entries_.push_back(handle);
    ++count_;
}

void Scheduler::remove(Routine::promise_type& promise) {
    if (!promise.queued)
        return;
    // Blanked rather than erased, so the other entries keep their queueIndex and a running
    // resumeDue() loop stays valid.
    entries_[promise.queueIndex] = {};
    promise.queued = false;
    --count_;
}

void Scheduler::run(Routine::Handle handle) {
    auto& p = handle.promise();
    Script* owner = p.owner;
    // Copied out, since p may be gone once resume() returns.
    auto state = p.state;
    state->running = true;
    handle.resume();
    state->running = false;
    owner->reapRoutines();
}

void Scheduler::resumeDue() {
    // Times compare with a small tolerance so that summed frame times land on the wait they aim for.
    constexpr double tolerance = 1e-7;
    const Time& time = world_.time();
    // Waits queued during the loop land past n and are first looked at in the next call.
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Routine::Handle h = entries_[i];
        if (!h)
            continue;
        auto& p = h.promise();
        if (time.frameCount < p.readyFrame)
            continue;
        bool due = false;
        switch (p.waitKind) {
        case WaitKind::gameSeconds:
            due = time.time + tolerance >= p.due;
            break;
        case WaitKind::unscaledSeconds:
            due = time.unscaledTime + tolerance >= p.due;
            break;
        case WaitKind::condition:
            due = !p.condition || p.condition();
            break;
        case WaitKind::frame:
        case WaitKind::none:
            due = true;
            break;
        }
        // The condition may have stopped this very routine.
        if (!due || entries_[i] != h)
            continue;
        // Must come before run(): the routine may wait again and get a new slot, which a later
        // remove would blank.
        remove(p);
        run(h);
    }
    std::size_t kept = 0;
    for (auto h : entries_)
        if (h) {
            // Closes the gaps: of slots A, empty, C, the last moves from index 2 to 1.
            h.promise().queueIndex = kept;
            entries_[kept++] = h;
        }
    entries_.resize(kept);
}

} // namespace engine
