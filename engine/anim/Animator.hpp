#pragma once

#include "engine/anim/AnimationSet.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SpriteRenderer;

// Runs an animation set on its object: keeps the parameters, plays the current state's clip on the
// first sprite renderer of the object or its children, moves the object by the clip's motion and calls
// the clip's events. A disabled animator (or one on an inactive object) is frozen: it keeps its state
// and parameters, shows no new frame, moves nothing and calls nothing until enabled again.
//
// Scripts set parameters at any time; the Animation system applies them in the frame's animation step.
class Animator : public Component {
public:
    // The state machine to run. Scene files set it; at run time use setAnimationSet (a direct
    // assignment takes effect at the next animation step or parameter call).
    std::shared_ptr<const AnimationSet> animations;
    // Playback rate: 1 is normal, 0 pauses; negative counts as 0.
    float speed = 1;

    // ---- Parameters ------------------------------------------------------------------------------
    // A name the set does not have, or a flag used as a trigger (and the reverse), is logged once per
    // set and name and otherwise ignored.

    // Sets a trigger; it stays set until a transition uses it or resetTrigger clears it.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    void setBool(std::string_view name, bool value);
    // A flag's value, or whether a trigger is set; false for unknown names.
    bool getBool(std::string_view name) const;

    // ---- States ----------------------------------------------------------------------------------
    // Jumps to a state at once, from the start of its clip; an unknown name is logged and ignored.
    void play(std::string_view state);
    // The name of the state playing; "" without an animation set.
    const std::string& currentState() const;
    // Seconds of animation time (game time times speed) since the current state began.
    double stateTime() const { return stateTime_; }

    // Replaces the animation set and starts over in its default state. Parameters the new set also
    // has keep their values; the others start at the new set's start values. The same set again
    // changes nothing.
    void setAnimationSet(std::shared_ptr<const AnimationSet> set);
    const std::shared_ptr<const AnimationSet>& animationSet() const { return animations; }

    // Moves the animation on by gameSeconds times speed: transitions, the shown frame, motion and the
    // events passed, in time order. The Animation system calls it once a frame for every active,
    // enabled animator. An event may remove the object or change or disable this animator: the step
    // then stops at once.
    void advance(double gameSeconds);

private:
    // Adopts `animations` when it is not the set running.
    void sync();
    void enter(int state);
    bool holds(const AnimationSet::Transition& t) const;
    bool allowed(const AnimationSet::Transition& t) const;
    // The first transition that may fire now, or -1.
    int readyTransition() const;
    // The transition whose exit time comes first in (from, to] and whose conditions hold, or -1.
    int nextExit(double from, double to, double& at) const;
    void take(int transition);
    // Plays the current pass up to state time `end`: events in order, then motion. False when an
    // event ended this step (animator gone, changed or frozen).
    bool runTo(double end, const Ref<Animator>& self, std::uint64_t generation);
    void moveTo(double clipTime);
    void fire(const AnimationSet::Event& event);
    void showFrame();
    void checkEvents();
    // The parameter index for a name used on this animator, or -1 after a one-time warning.
    int parameterFor(std::string_view name, bool trigger, const char* use) const;
    void warnOnce(const std::string& key, const std::string& message) const;

    std::shared_ptr<const AnimationSet> running_;
    std::vector<char> values_; // by parameter of running_
    int state_ = -1;
    double stateTime_ = 0;      // since the state began
    int pass_ = 0;              // passes of a looping clip completed
    std::size_t nextEvent_ = 0; // the first event of this pass not yet called (events are in time order)
    Vec2 moved_;                // motion offset applied so far in this pass
    std::uint64_t generation_ = 0;
    Ref<SpriteRenderer> renderer_;
    bool noRenderer_ = false; // searched and found none
    bool eventsChecked_ = false;
    mutable bool warnedNoSet_ = false;
};

} // namespace engine
