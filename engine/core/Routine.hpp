#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class Script;
class Scheduler;

// What a suspended routine waits for.
enum class WaitKind { none, gameSeconds, unscaledSeconds, frame, condition };

// Shared by a top-level routine and its owner: lets stop-all reach a routine that is running right now.
struct RoutineState {
    bool cancelled = false;
    bool running = false;
};

// A timed routine: a C++20 coroutine returning Routine, started by Script::startRoutine.
//
// Contract:
// - Starting runs the body at once, inside the caller, up to its first wait.
// - `co_await wait(s)`, `co_await waitUnscaled(s)`, `co_await nextFrame()`, `co_await waitUntil(f)`
//   resume on the first frame after the wait has elapsed, never in the frame the wait began.
// - `co_await otherRoutine()` runs the other routine to its end, then continues.
// - A routine ends when it returns, when its script stops its routines, or when the script's object is
//   removed; its frame is freed then. Pass arguments by value: a routine outlives its caller's locals.
class Routine {
public:
    struct promise_type {
        Script* owner = nullptr;
        Scheduler* scheduler = nullptr;
        std::shared_ptr<RoutineState> state;
        std::coroutine_handle<> continuation;
        WaitKind waitKind = WaitKind::none;
        double due = 0;
        std::uint64_t readyFrame = 0;
        std::function<bool()> condition;
        bool queued = false;
        std::size_t queueIndex = 0;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto next = h.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        ~promise_type();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() { destroy(); }

    bool done() const { return !handle_ || handle_.done(); }
    Handle release() { return std::exchange(handle_, {}); }

    // Awaiting a routine runs it as a child of the awaiting one.
    bool await_ready() const noexcept { return done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
    void await_resume() const noexcept {}

private:
    void destroy() {
        if (handle_)
            handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Awaitable waits; see Routine for when they resume.
struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Waits this many seconds of game time (scaled by the time scale).
inline WaitAwaiter wait(double seconds) {
    return {WaitKind::gameSeconds, seconds, {}};
}
// Waits this many seconds of real time, whatever the time scale.
inline WaitAwaiter waitUnscaled(double seconds) {
    return {WaitKind::unscaledSeconds, seconds, {}};
}
// Waits for the next frame.
inline WaitAwaiter nextFrame() {
    return {WaitKind::frame, 0, {}};
}
// Checks the condition once a frame, from the next frame on, and resumes when it holds.
// Name a lambda that captures by value before the co_await: g++ 12 destroys a by-value capture
// written inside the co_await expression twice.
inline WaitAwaiter waitUntil(std::function<bool()> condition) {
    return {WaitKind::condition, 0, std::move(condition)};
}

} // namespace engine
