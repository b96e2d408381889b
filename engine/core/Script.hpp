#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Routine.hpp"

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace engine {

class Collider;
struct Collision;

// Identifies one started routine, to stop it alone.
using RoutineId = std::uint64_t;

// A game behaviour: a component whose hooks the frame loop calls. Override what the script needs.
//
// First frame runs once, before the script's first physics-step or every-frame call, and only while
// the script is active and enabled. Physics-step, every-frame and GUI hooks run only after it.
// Trigger and collision hooks run after the physics step that found the contact.
//
// Order: the scripts of one object get each hook in the order they were attached (scene data order),
// objects in creation order. A script that extends another on the same object may rely on it.
class Script : public Component {
public:
    ~Script() override;

    // Starts a routine: runs it at once up to its first wait. The routine belongs to this script.
    RoutineId startRoutine(Routine routine);
    // Ends one routine (if it is still running) or all of this script's routines. A routine that
    // stops itself runs on until its next wait.
    void stopRoutine(RoutineId id);
    void stopAllRoutines();
    // Routines of this script that have not ended.
    std::size_t routineCount() const;

    // Adds this script's part of the --report summary.
    virtual void onReport(nlohmann::json& report) { (void)report; }

protected:
    virtual void onFirstFrame() {}
    virtual void onFrame() {}
    virtual void onPhysicsStep() {}
    virtual void onGui() {}
    virtual void onTriggerEnter(Collider& other) { (void)other; }
    virtual void onTriggerExit(Collider& other) { (void)other; }
    virtual void onCollisionEnter(const Collision& collision) { (void)collision; }
    virtual void onCollisionExit(const Collision& collision) { (void)collision; }
    // The game went to the background or was minimised (paused true), or came back (false).
    virtual void onApplicationPause(bool paused) { (void)paused; }
    // The game's window lost the focus (focused false: another window took the keys) or got it back.
    virtual void onApplicationFocus(bool focused) { (void)focused; }

private:
    friend class World;
    friend class Scheduler;
    struct Running {
        RoutineId id;
        Routine::Handle handle;
        std::shared_ptr<RoutineState> state;
    };
    // Frees routines that ended or were stopped while running.
    void reapRoutines();

    std::vector<Running> routines_;
    RoutineId nextRoutine_ = 1;
    bool started_ = false;
};

} // namespace engine
