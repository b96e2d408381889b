/*
 * Plays a shared animation set on one object by cutting each step into segments that end at a loop
 * wrap, an exit time or the end of the step. advance() drives it: it adopts a changed set, then
 * takes transitions, fires events and applies motion, and finally shows one frame. State and
 * parameter indices belong to running_, so the calls that change them sync() first. play() and the
 * adoption of another set raise generation_, which tells a step in progress that an event has
 * replaced what it was playing.
 */
#include "engine/anim/Animator.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Object.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/LoadContext.hpp"
#include "engine/scene/Registry.hpp"

#include <algorithm>

namespace engine {

namespace {
// Transitions taken in one step at most, so instant transitions that lead in a circle cannot hang a frame.
constexpr int maxTransitionsPerStep = 16;
// Clip segments (passes of a loop, events, transitions) in one step at most.
constexpr int maxSegmentsPerStep = 1000;
} // namespace

ENGINE_REGISTER(Animator) {
    t.field("animations", &Animator::animations);
    t.field("speed", &Animator::speed);
}

// ---- Parameters ----------------------------------------------------------------------------------

void Animator::warnOnce(const std::string& key, const std::string& message) const {
    // The set holds the record of keys, so of all animators sharing it only the first to meet a
    // problem logs it. running_ must not be null here.
    if (running_->firstWarning(key))
        log::warning(message, " (on \"", object().path(), "\")");
}

int Animator::parameterFor(std::string_view name, bool trigger, const char* use) const {
    if (!running_) {
        // Without a set there is nowhere to record keys, so this case has its own flag, one per
        // animator.
        if (!warnedNoSet_)
            log::warning("Animator on \"", object().path(), "\" has no animation set; parameter \"", name,
                         "\" is ignored");
        warnedNoSet_ = true;
        return -1;
    }
    const int p = running_->parameter(name);
    if (p < 0) {
        // getBool() builds the same key, so an unknown name is logged once, whichever of the two
        // meets it first.
        warnOnce("parameter " + std::string(name),
                 "animation set \"" + running_->path + "\" has no parameter \"" + std::string(name) + "\"");
        return -1;
    }
    if (running_->parameters[p].trigger != trigger) {
        warnOnce(std::string(use) + " " + std::string(name),
                 std::string(use) + ": parameter \"" + std::string(name) + "\" of animation set \"" +
                     running_->path + "\" is a " + (trigger ? "flag, not a trigger" : "trigger, not a flag"));
        return -1;
    }
    return p;
}

void Animator::setTrigger(std::string_view name) {
    sync();
    if (int p = parameterFor(name, true, "setTrigger"); p >= 0)
        values_[p] = true;
}

void Animator::resetTrigger(std::string_view name) {
    sync();
    if (int p = parameterFor(name, true, "resetTrigger"); p >= 0)
        values_[p] = false;
}

void Animator::setBool(std::string_view name, bool value) {
    sync();
    if (int p = parameterFor(name, false, "setBool"); p >= 0)
        values_[p] = value;
}

// Does not sync, so a set assigned directly is not consulted until another call adopts it.
bool Animator::getBool(std::string_view name) const {
    if (!running_)
        return false;
    const int p = running_->parameter(name);
    if (p < 0) {
        warnOnce("parameter " + std::string(name),
                 "animation set \"" + running_->path + "\" has no parameter \"" + std::string(name) + "\"");
        return false;
    }
    return values_[p];
}

// ---- States and sets -----------------------------------------------------------------------------

const std::string& Animator::currentState() const {
    static const std::string none;
    return running_ && state_ >= 0 ? running_->states[state_].name : none;
}

void Animator::play(std::string_view name) {
    sync();
    if (!running_)
        return;
    const int s = running_->state(name);
    if (s < 0) {
        warnOnce("state " + std::string(name),
                 "animation set \"" + running_->path + "\" has no state \"" + std::string(name) + "\"");
        return;
    }
    // Playing the current state again restarts it. Raising the generation ends a step under way,
    // as an event of that step may be the caller.
    enter(s);
    ++generation_;
}

void Animator::setAnimationSet(std::shared_ptr<const AnimationSet> set) {
    animations = std::move(set);
    sync();
}

void Animator::sync() {
    if (animations == running_)
        return;
    // Old values are looked up by name through the old set, so running_ may change only after this
    // loop. Going from parameters {run, jump} to {jump, fall}, jump takes values_[1] and fall its
    // start value.
    std::vector<char> values;
    if (animations) {
        values.resize(animations->parameters.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const AnimationSet::Parameter& p = animations->parameters[i];
            const int old = running_ ? running_->parameter(p.name) : -1;
            values[i] = old >= 0 ? values_[old] : p.initial;
        }
    }
    running_ = animations;
    values_ = std::move(values);
    enter(running_ ? running_->defaultState : -1);
    ++generation_;
    eventsChecked_ = false;
    noRenderer_ = false;
}

// Clearing moved_ does not move the object, so the new clip's motion starts from where it stands.
// generation_ is left alone because take() comes through here in the middle of a step that must go
// on.
void Animator::enter(int state) {
    state_ = state;
    stateTime_ = 0;
    pass_ = 0;
    nextEvent_ = 0;
    moved_ = {};
}

// An event that no component of the object can take is a content mistake worth one clear line.
void Animator::checkEvents() {
    // Matches as fire() does, by name and by whether an argument is taken. Components added later
    // are not checked.
    eventsChecked_ = true;
    for (const AnimationSet::State& s : running_->states)
        for (const AnimationSet::Event& e : s.events) {
            bool found = false;
            for (auto& c : object().components()) {
                const TypeInfo* info = c->typeInfo();
                const OperationInfo* op = info ? info->operation(e.call) : nullptr;
                found = found || (op && op->takesArgument == e.arg.has_value());
            }
            if (!found)
                log::error("Animator on \"", object().path(), "\": animation set \"", running_->path,
                           "\", state \"", s.name, "\": no component of this object has the operation \"",
                           e.call, e.arg ? "\" taking an argument" : "\"", " that its event calls");
        }
}

// ---- Transitions ---------------------------------------------------------------------------------

bool Animator::holds(const AnimationSet::Transition& t) const {
    for (const AnimationSet::Condition& c : t.when)
        if (static_cast<bool>(values_[c.parameter]) != c.value)
            return false;
    return true;
}

// A transition from "any" state never restarts the state playing, unless a trigger asks for it: a flag
// that stays true would otherwise restart it every frame.
bool Animator::allowed(const AnimationSet::Transition& t) const {
    return !(t.from == AnimationSet::anyState && t.to == state_ && !t.hasTrigger);
}

// Covers exit times already reached, also when the conditions came true only afterwards;
// nextExit() covers those still ahead. Candidate order is the priority.
int Animator::readyTransition() const {
    const AnimationSet::State& s = running_->states[state_];
    for (int i : running_->candidates[state_]) {
        const AnimationSet::Transition& t = running_->transitions[i];
        if (allowed(t) && stateTime_ >= t.exitAfter(s) && holds(t))
            return i;
    }
    return -1;
}

// The time from is excluded because readyTransition() has already tried it. The strict comparison
// lets the earlier candidate win a tie. With from 0.2, to 0.6 and exits at 0.5 and 0.3, the second
// is chosen and at becomes 0.3.
int Animator::nextExit(double from, double to, double& at) const {
    const AnimationSet::State& s = running_->states[state_];
    int best = -1;
    for (int i : running_->candidates[state_]) {
        const AnimationSet::Transition& t = running_->transitions[i];
        const double exit = t.exitAfter(s);
        if (exit > from && exit <= to && (best < 0 || exit < at) && allowed(t) && holds(t)) {
            best = i;
            at = exit;
        }
    }
    return best;
}

void Animator::take(int transition) {
    const AnimationSet::Transition& t = running_->transitions[transition];
    // Only triggers this transition tested are used up; flags and other triggers keep their
    // values.
    for (const AnimationSet::Condition& c : t.when)
        if (running_->parameters[c.parameter].trigger)
            values_[c.parameter] = false;
    enter(t.to);
}

// ---- Playing -------------------------------------------------------------------------------------

void Animator::advance(double gameSeconds) {
    sync();
    if (!running_ || state_ < 0)
        return;
    if (!eventsChecked_)
        checkEvents();
    // Events may replace the set or remove this animator: keep the set alive and watch for both.
    const std::shared_ptr<const AnimationSet> set = running_;
    const Ref<Animator> self(this);
    const std::uint64_t generation = generation_;
    // At speed 0 one segment still runs, so ready transitions are taken even while paused.
    double remaining = std::max(0.0, gameSeconds * std::max(0.0f, speed));
    int transitions = 0;
    for (int segments = 0; segments < maxSegmentsPerStep; ++segments) {
        const bool mayTransition = transitions < maxTransitionsPerStep;
        if (int t = mayTransition ? readyTransition() : -1; t >= 0) {
            take(t);
            ++transitions;
            continue;
        }
        const AnimationSet::State& s = set->states[state_];
        const double start = stateTime_;
        double end = start + remaining;
        // The upper bound is copied and at is a reference, so end can serve as both: it shrinks to
        // the exit time if one is found and otherwise stays.
        int exit = mayTransition ? nextExit(start, end, end) : -1;
        bool wraps = false;
        if (s.loop && s.length > 0) {
            // A looping clip of 0.5 s at time 0.4 with 0.3 s remaining has end 0.7 and wrap 0.5:
            // this segment stops at 0.5 and the next plays the other 0.2 s in pass 1.
            const double wrap = (pass_ + 1) * s.length;
            if (wrap <= end) {
                // An exit beyond the wrap is dropped and looked for again in a later segment,
                // after the wrap. One exactly at the wrap is kept and taken after it.
                if (wrap < end)
                    exit = -1;
                end = wrap;
                wraps = true;
            }
        }
        // After false this animator may be gone, so no member may be touched.
        if (!runTo(end, self, generation))
            return;
        remaining = std::max(0.0, remaining - (end - start));
        if (wraps) {
            ++pass_;
            nextEvent_ = 0;
            // Starting from the clip's opening offset keeps the object from jumping back: a clip
            // going from x 0 to 2 has moved it by 4 after two passes.
            moved_ = s.offsetAt(0);
        }
        if (exit >= 0) {
            take(exit);
            ++transitions;
            continue;
        }
        // A wrap needs another segment even with no time remaining, since events at time 0 of the
        // new pass are due now.
        if (!wraps)
            break;
    }
    showFrame();
}

bool Animator::runTo(double end, const Ref<Animator>& self, std::uint64_t generation) {
    const AnimationSet::State& s = running_->states[state_];
    const double passStart = s.loop && s.length > 0 ? pass_ * s.length : 0;
    // A clip that does not loop stops at its length, while stateTime_ runs on so that later exit
    // times can be reached.
    const double clipEnd = std::min(end - passStart, s.length);
    while (nextEvent_ < s.events.size() && s.events[nextEvent_].time <= clipEnd) {
        // Counted before the call: play() inside the event resets nextEvent_ to 0, and an event
        // that disables the animator must not fire again once it is enabled.
        const AnimationSet::Event& e = s.events[nextEvent_++];
        moveTo(e.time);
        stateTime_ = std::max(stateTime_, passStart + e.time);
        fire(e);
        if (!self || self->generation_ != generation || !self->activeAndEnabled())
            return false;
    }
    moveTo(clipEnd);
    stateTime_ = end;
    return true;
}

// Motion moves the object by how much the clip's offset changed, so physics and scripts may move it too.
void Animator::moveTo(double clipTime) {
    const AnimationSet::State& s = running_->states[state_];
    if (s.motion.empty())
        return;
    // With 0.5 applied so far and 0.8 due, the object moves by 0.3 from wherever it is now.
    const Vec2 target = s.offsetAt(clipTime);
    const Vec2 delta = target - moved_;
    moved_ = target;
    if (delta.x != 0 || delta.y != 0) {
        Vec3 p = transform().localPosition();
        transform().setLocalPosition({p.x + delta.x, p.y + delta.y, p.z});
    }
}

// Calls the operation on every component of the object that has it, as Registry::send does, but
// holding only weak references: the call may remove the object or this animator.
void Animator::fire(const AnimationSet::Event& event) {
    World& w = world();
    const std::string file = running_->path + ".json";
    const Ref<Object> target(&object());
    // Components may be added by the call itself; walk by index.
    for (std::size_t i = 0; target && i < target->components().size(); ++i) {
        Component& c = *target->components()[i];
        const TypeInfo* info = c.typeInfo();
        const OperationInfo* op = info ? info->operation(event.call) : nullptr;
        if (!op || op->takesArgument != event.arg.has_value())
            continue;
        std::vector<std::string> problems;
        LoadContext ctx(w, file, problems);
        if (auto call = op->bind(event.arg ? &*event.arg : nullptr, &ctx))
            call(c);
        for (auto& p : problems)
            log::error(p);
    }
}

void Animator::showFrame() {
    const AnimationSet::State& s = running_->states[state_];
    const double clipTime =
        s.loop && s.length > 0 ? stateTime_ - pass_ * s.length : std::min(stateTime_, s.length);
    const int frame = s.frameAt(clipTime);
    if (frame < 0)
        return;
    // If a found renderer goes away, renderer_ turns empty and the search runs again; a search
    // that found nothing is not repeated until another set is adopted.
    if (!renderer_ && !noRenderer_) {
        renderer_ = object().getInChildren<SpriteRenderer>(true);
        noRenderer_ = !renderer_;
    }
    if (SpriteRenderer* r = renderer_.get(); r && r->sprite != s.frames[frame])
        r->setSprite(s.frames[frame]);
}

} // namespace engine
