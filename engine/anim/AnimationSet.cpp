/*
 * Turns a JSON description of an animation state machine into a checked, shared set, and answers
 * which frame and offset a state shows at a given clip time. loadAsset looks in the asset cache,
 * reads the file and hands the JSON to parse, which runs a Reader over it. The Reader goes on
 * after a mistake so that one pass reports as many problems as it can, but a single one makes the
 * whole set null. Names become indexes while reading, so parameters and states are read before the
 * default state and the transitions that refer to them.
 */
#include "engine/anim/AnimationSet.hpp"

#include "engine/core/FileErrors.hpp"
#include "engine/core/Files.hpp"
#include "engine/core/Log.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/scene/Assets.hpp"
#include "engine/scene/LoadContext.hpp"
#include "engine/scene/Registry.hpp"
#include "engine/scene/SceneLibrary.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace engine {

using nlohmann::json;

// Gives an index into frames, or -1 for a state without any. With 4 frames at 12 fps and a length
// of 1 s there are slots 0 to 11: time 0.5 is slot 6, which shows frame 6 % 4 = 2, and any time
// from 1 s on stays at slot 11, frame 3.
int AnimationSet::State::frameAt(double clipTime) const {
    if (frames.empty())
        return -1;
    // Frames cycle through the clip; at and after its end the frame that was showing stays.
    const double lastSlot = std::max(0.0, std::ceil(length * fps - 1e-9) - 1);
    // The small term keeps a time that should land exactly on a frame boundary from falling into
    // the frame before through rounding. Negative times count as 0.
    const double slot = std::min(std::floor(std::max(0.0, clipTime) * fps + 1e-9), lastSlot);
    return static_cast<int>(static_cast<std::size_t>(slot) % frames.size());
}

// Interpolates linearly between the two keys around the time, and holds the first or last offset
// outside them. It relies on the keys being in time order, which the Reader enforces.
Vec2 AnimationSet::State::offsetAt(double clipTime) const {
    if (motion.empty())
        return {};
    if (clipTime <= motion.front().time)
        return motion.front().offset;
    for (std::size_t i = 1; i < motion.size(); ++i) {
        const Keyframe& a = motion[i - 1];
        const Keyframe& b = motion[i];
        // The strict comparison passes over a pair of keys with equal times, so the division is
        // never by zero. Two keys at 0.5 s therefore make a jump: from 0.5 on, the later one
        // applies.
        if (clipTime < b.time)
            return lerp(a.offset, b.offset, static_cast<float>((clipTime - a.time) / (b.time - a.time)));
    }
    return motion.back().offset;
}

// The current state is needed because a transition from "any" can leave clips of different
// lengths, so "end" has no single value. Without an exit time the result is 0, no wait at all.
double AnimationSet::Transition::exitAfter(const State& current) const {
    return exitAtClipEnd ? current.length : exitTime.value_or(0);
}

// A linear search that returns the index conditions store, or -1 when no parameter has the name.
int AnimationSet::parameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Returns the index used by defaultState and by the ends of a transition, or -1 when there is no
// such state.
int AnimationSet::state(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name)
            return static_cast<int>(i);
    return -1;
}

namespace {

constexpr const char* transitionShape =
    "{\"from\": STATE or \"any\", \"to\": STATE, \"when\": {...}, \"exitTime\": SECONDS or \"end\"}";

// A value as a content author would recognise it in a message.
std::string shown(const json& v) {
    // Scalars are printed as JSON, so a string keeps its quotes and "5" can be told from 5.
    // Objects and lists give only their type, which keeps the message short.
    if (v.is_string() || v.is_number() || v.is_boolean() || v.is_null())
        return v.dump();
    return jsonTypeName(v);
}

std::string seconds(double s) {
    // A stream prints 0.5 as "0.5 s", where std::to_string would pad it to 0.500000.
    std::ostringstream out;
    out << s << " s";
    return out.str();
}

// Reads one set file, collecting every problem with the place it was found.
class Reader {
public:
    Reader(const std::string& path, Assets& assets, std::vector<std::string>& errors)
        : file_(path + ".json"), assets_(assets), errors_(errors, file_) {}

    // Returns the finished set, or null when anything was reported on the way. Only a file that
    // isn't an object stops the reading early.
    std::shared_ptr<AnimationSet> read(const json& data, const std::string& path) {
        auto set = std::make_shared<AnimationSet>();
        set->path = path;
        if (!data.is_object()) {
            error("(file)", "expected {\"parameters\": {...}, \"default\": STATE, \"states\": {...}, "
                            "\"transitions\": [...]}");
            return nullptr;
        }
        onlyKeys(data, {"parameters", "default", "states", "transitions"}, "(file)");
        if (data.contains("parameters"))
            parameters(data["parameters"], *set);
        // A missing "states" is passed on as a null value, so states() reports it like any other
        // wrong shape.
        states(data.contains("states") ? data["states"] : json(), *set);
        defaultState(data, *set);
        if (data.contains("transitions"))
            transitions(data["transitions"], *set);
        if (failed_)
            return nullptr;
        // Lists for each state the transitions that can leave it, as indexes into transitions:
        // first those from "any", then the state's own, each group in file order. If transition 0
        // leaves state 2 and transition 1 is from "any", state 2 gets {1, 0} and the other states
        // get {1}. The order must be kept if it decides which transition is tried first.
        set->candidates.resize(set->states.size());
        for (std::size_t s = 0; s < set->states.size(); ++s) {
            for (std::size_t i = 0; i < set->transitions.size(); ++i)
                if (set->transitions[i].from == AnimationSet::anyState)
                    set->candidates[s].push_back(static_cast<int>(i));
            for (std::size_t i = 0; i < set->transitions.size(); ++i)
                if (set->transitions[i].from == static_cast<int>(s))
                    set->candidates[s].push_back(static_cast<int>(i));
        }
        return set;
    }

private:
    // Every problem has to set failed_, since read() looks at that flag and not at the error list
    // to decide whether a set may be returned.
    void error(const std::string& where, const std::string& message) {
        failed_ = true;
        errors_.add(file_ + ": " + where + ": " + message);
    }

    // An unknown key fails the set instead of being ignored, so a misspelt optional key can't
    // silently leave its default in force.
    void onlyKeys(const json& object, std::initializer_list<std::string_view> allowed,
                  const std::string& where) {
        for (auto& [key, value] : object.items())
            if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
                error(where, "unknown key \"" + key + "\"");
    }

    // A number of seconds, at least 0 (or above 0 when positive is set).
    bool secondsValue(const json& v, const std::string& where, double& out, bool positive = false) {
        // On failure out keeps its old value, which lets callers go on with a default and find
        // further problems.
        if (!v.is_number() || v.get<double>() < 0 || (positive && v.get<double>() == 0)) {
            error(where, std::string("expected seconds (") + (positive ? "above 0" : "0 or more") +
                             "), got " + shown(v));
            return false;
        }
        out = v.get<double>();
        return true;
    }

    void parameters(const json& v, AnimationSet& set) {
        if (!v.is_object()) {
            error("parameters", "expected {\"Name\": false, \"Name\": \"trigger\", ...}");
            return;
        }
        // A json object iterates in key order, so parameter indexes follow the sorted names and
        // not the order in the file. The same holds for states.
        for (auto& [name, kind] : v.items()) {
            AnimationSet::Parameter p{name};
            if (kind.is_boolean())
                p.initial = kind.get<bool>();
            else if (kind == "trigger")
                p.trigger = true;
            else {
                error("parameters." + name,
                      "expected true or false (a flag and its start value) or \"trigger\", got " +
                          shown(kind));
                continue;
            }
            set.parameters.push_back(std::move(p));
        }
    }

    void states(const json& v, AnimationSet& set) {
        if (!v.is_object() || v.empty()) {
            error("states", "expected {\"name\": {...}, ...} with at least one state");
            return;
        }
        for (auto& [name, data] : v.items()) {
            const std::string where = "states." + name;
            if (name == "any") {
                error(where, "\"any\" is reserved for transitions from every state");
                continue;
            }
            if (!data.is_object()) {
                error(where, "expected {\"frames\": [...], \"fps\": 12, \"loop\": true, ...}");
                continue;
            }
            // The state is added even when something inside it was wrong. Its name then still
            // resolves, and transitions to it don't raise misleading "no state" errors.
            set.states.push_back(state(name, data, where));
        }
    }

    // Builds one state from its object. The frames, fps, motion and events must be read before the
    // length, because a clip without a valid "length" takes its length from them.
    AnimationSet::State state(const std::string& name, const json& data, const std::string& where) {
        AnimationSet::State s;
        s.name = name;
        onlyKeys(data, {"frames", "fps", "loop", "length", "motion", "events"}, where);
        if (data.contains("frames"))
            frames(data["frames"], s, where + ".frames");
        if (data.contains("fps")) {
            const json& fps = data["fps"];
            // A rejected rate leaves the default in place, and the length below is still worked
            // out by dividing by it.
            if (!fps.is_number() || fps.get<double>() <= 0)
                error(where + ".fps", "expected frames per second above 0, got " + shown(fps));
            else
                s.fps = fps.get<double>();
        }
        if (data.contains("loop")) {
            if (!data["loop"].is_boolean())
                error(where + ".loop", "expected true or false, got " + shown(data["loop"]));
            else
                s.loop = data["loop"].get<bool>();
        }
        if (data.contains("motion"))
            motion(data["motion"], s, where + ".motion");
        if (data.contains("events"))
            events(data["events"], s, where + ".events");
        // The clip lasts as long as it says, else as long as its frames, else until its last key or event.
        bool explicitLength =
            data.contains("length") && secondsValue(data["length"], where + ".length", s.length, true);
        // Six frames at 12 fps last 6 / 12 = 0.5 s. With no frames, a last key at 0.8 s and a last
        // event at 1 s give a length of 1 s.
        if (!explicitLength) {
            if (!s.frames.empty())
                s.length = static_cast<double>(s.frames.size()) / s.fps;
            else {
                for (auto& k : s.motion)
                    s.length = std::max(s.length, k.time);
                for (auto& e : s.events)
                    s.length = std::max(s.length, e.time);
            }
        }
        // A key exactly at the end is allowed. These checks matter when the length is given or
        // comes from the frames; a length taken from the keys and events already covers them all.
        for (std::size_t i = 0; i < s.motion.size(); ++i)
            if (s.motion[i].time > s.length)
                error(where + ".motion[" + std::to_string(i) + "].time", pastEnd(s.motion[i].time, s.length));
        for (std::size_t i = 0; i < s.events.size(); ++i)
            if (s.events[i].time > s.length)
                error(where + ".events[" + std::to_string(i) + "].time", pastEnd(s.events[i].time, s.length));
        // Events may be written in any order, unlike keyframes. The stable sort keeps events with
        // the same time in the order the file gives them, and it comes after the checks so that it
        // doesn't change the numbering in their messages.
        std::stable_sort(s.events.begin(), s.events.end(), [](auto& a, auto& b) { return a.time < b.time; });
        return s;
    }

    static std::string pastEnd(double time, double length) {
        return seconds(time) + " is after the end of the clip (" + seconds(length) +
               "); give the state a longer \"length\"";
    }

    // Loads each sprite while the set is read, so a wrong path is reported with its place in the
    // list. The state shares ownership of the sprites it holds.
    void frames(const json& v, AnimationSet::State& s, const std::string& where) {
        if (!v.is_array()) {
            error(where, "expected a list of sprite paths (\"Art/SHEET.art#NAME\")");
            return;
        }
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string at = where + "[" + std::to_string(i) + "]";
            if (!v[i].is_string()) {
                error(at, "expected a sprite path (\"Art/SHEET.art#NAME\"), got " + shown(v[i]));
                continue;
            }
            std::string problem;
            auto sprite = Sprite::loadAsset(assets_, v[i].get<std::string>(), problem);
            // The loader may fail without giving a reason, so the path itself is named in that
            // case.
            if (!sprite)
                error(at, problem.empty() ? "no sprite " + v[i].dump() : problem);
            else
                s.frames.push_back(std::move(sprite));
        }
    }

    void motion(const json& v, AnimationSet::State& s, const std::string& where) {
        constexpr const char* shape = "{\"time\": SECONDS, \"offset\": [x, y]}";
        if (!v.is_array()) {
            error(where, std::string("expected a list of keyframes ") + shape);
            return;
        }
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string at = where + "[" + std::to_string(i) + "]";
            const json& k = v[i];
            if (!k.is_object() || !k.contains("time") || !k.contains("offset")) {
                error(at, std::string("expected ") + shape);
                continue;
            }
            onlyKeys(k, {"time", "offset"}, at);
            AnimationSet::Keyframe key;
            if (!secondsValue(k["time"], at + ".time", key.time))
                continue;
            const json& o = k["offset"];
            if (!o.is_array() || o.size() != 2 || !o[0].is_number() || !o[1].is_number()) {
                error(at + ".offset", "expected [x, y], got " + shown(o));
                continue;
            }
            key.offset = {o[0].get<float>(), o[1].get<float>()};
            // Compares with the last key that was accepted. Equal times pass, since offsetAt turns
            // them into a jump.
            if (!s.motion.empty() && key.time < s.motion.back().time) {
                error(at + ".time", "keyframes must be in time order (" + seconds(key.time) +
                                        " comes after " + seconds(s.motion.back().time) + ")");
                continue;
            }
            s.motion.push_back(key);
        }
    }

    void events(const json& v, AnimationSet::State& s, const std::string& where) {
        constexpr const char* shape = "{\"time\": SECONDS, \"call\": \"Operation\"}";
        if (!v.is_array()) {
            error(where, std::string("expected a list of events ") + shape);
            return;
        }
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string at = where + "[" + std::to_string(i) + "]";
            const json& e = v[i];
            if (!e.is_object() || !e.contains("time") || !e.contains("call")) {
                error(at, std::string("expected ") + shape);
                continue;
            }
            onlyKeys(e, {"time", "call", "arg"}, at);
            AnimationSet::Event event;
            // The result is kept instead of skipping at once, so a wrong "call" in the same event
            // is reported too.
            bool ok = secondsValue(e["time"], at + ".time", event.time);
            if (!e["call"].is_string()) {
                error(at + ".call", "expected an operation name, got " + shown(e["call"]));
                continue;
            }
            event.call = e["call"].get<std::string>();
            if (e.contains("arg"))
                event.arg = e["arg"];
            // The operation is looked up only for an event whose time was valid, and the event is
            // moved into the state after the check has used it.
            if (ok && callable(event, at))
                s.events.push_back(std::move(event));
        }
    }

    // The operation must exist on some registered component type, with an argument exactly when the
    // event gives one, and the argument must suit it.
    bool callable(const AnimationSet::Event& event, const std::string& at) {
        bool named = false, withArg = false, withoutArg = false;
        std::vector<std::string> argProblems;
        for (auto& type : Registry::global().types()) {
            const OperationInfo* op = type->operation(event.call);
            if (!op)
                continue;
            named = true;
            if (!op->takesArgument) {
                withoutArg = true;
                continue;
            }
            if (!event.arg)
                continue;
            // Trying the argument on each type needs a list of its own: a refusal by one type is
            // no error when another accepts the argument.
            std::vector<std::string> problems;
            LoadContext ctx(assets_.world(), file_, problems);
            ctx.setObjectPath(at + ".arg");
            if (op->bind(&*event.arg, &ctx))
                withArg = true;
            else if (argProblems.empty())
                argProblems = problems;
        }
        if (!named) {
            error(at + ".call", "no component type has an operation \"" + event.call + "\"");
            return false;
        }
        if (event.arg && !withArg) {
            if (!argProblems.empty()) {
                // The context was already given the file and place for these messages, so they
                // bypass error() and its prefix. That is why failed_ must be set by hand here.
                failed_ = true;
                for (auto& problem : argProblems)
                    errors_.add(std::move(problem));
            } else
                error(at + ".arg", "\"" + event.call + "\" takes no argument");
            return false;
        }
        if (!event.arg && !withoutArg) {
            error(at + ".call", "\"" + event.call + "\" takes an argument: give it as \"arg\"");
            return false;
        }
        return true;
    }

    void defaultState(const json& data, AnimationSet& set) {
        if (!data.contains("default")) {
            error("default", "missing (the name of the state to start in)");
            return;
        }
        const json& v = data["default"];
        if (!v.is_string()) {
            error("default", "expected a state name, got " + shown(v));
            return;
        }
        set.defaultState = set.state(v.get<std::string>());
        // With no states at all, states() has already reported a problem, and a second message
        // about the default would add nothing.
        if (set.defaultState < 0 && !set.states.empty())
            error("default", "no state " + v.dump());
    }

    // Needs the parameters and states in their final order, since the indexes stored here are not
    // looked up again. A transition with any mistake is left out.
    void transitions(const json& v, AnimationSet& set) {
        if (!v.is_array()) {
            error("transitions", std::string("expected a list of ") + transitionShape);
            return;
        }
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string at = "transitions[" + std::to_string(i) + "]";
            const json& t = v[i];
            if (!t.is_object()) {
                error(at, std::string("expected ") + transitionShape);
                continue;
            }
            onlyKeys(t, {"from", "to", "when", "exitTime"}, at);
            AnimationSet::Transition tr;
            bool ok = stateRef(t, "from", at, set, true, tr.from);
            // The call stands before "&& ok" so that it runs even when "from" was wrong, and both
            // ends get reported. The conditions below do the same.
            ok = stateRef(t, "to", at, set, false, tr.to) && ok;
            if (t.contains("when"))
                ok = conditions(t["when"], at + ".when", set, tr) && ok;
            if (t.contains("exitTime")) {
                const json& e = t["exitTime"];
                if (e == "end")
                    tr.exitAtClipEnd = true;
                else if (e.is_number() && e.get<double>() >= 0)
                    tr.exitTime = e.get<double>();
                else {
                    error(at + ".exitTime", "expected seconds (0 or more) or \"end\", got " + shown(e));
                    ok = false;
                }
            }
            if (!t.contains("when") && !t.contains("exitTime")) {
                error(at, "needs \"when\" or \"exitTime\" (otherwise it would fire at once, every time)");
                ok = false;
            }
            if (ok)
                set.transitions.push_back(std::move(tr));
        }
    }

    // Writes a state index or the "any" marker to out. A "to" of "any" ends in the "no state"
    // error, because states() refuses to add a state of that name.
    bool stateRef(const json& t, const char* key, const std::string& at, const AnimationSet& set,
                  bool anyAllowed, int& out) {
        const std::string where = at + "." + key;
        if (!t.contains(key)) {
            error(where, anyAllowed ? "missing (a state name or \"any\")" : "missing (a state name)");
            return false;
        }
        const json& v = t[key];
        if (!v.is_string()) {
            error(where, "expected a state name, got " + shown(v));
            return false;
        }
        if (anyAllowed && v == "any") {
            out = AnimationSet::anyState;
            return true;
        }
        out = set.state(v.get<std::string>());
        if (out < 0) {
            error(where, "no state " + v.dump());
            return false;
        }
        return true;
    }

    // Turns {"Grounded": true} into a pair of parameter index and wanted value. An empty object is
    // refused, as it would look like a condition without testing anything. After a false result tr
    // may be partly filled, and the caller drops it.
    bool conditions(const json& v, const std::string& where, const AnimationSet& set,
                    AnimationSet::Transition& tr) {
        if (!v.is_object() || v.empty()) {
            error(where, "expected {\"Parameter\": true or false, ...}");
            return false;
        }
        bool ok = true;
        for (auto& [name, value] : v.items()) {
            const std::string at = where + "." + name;
            int p = set.parameter(name);
            if (p < 0) {
                error(at, "no parameter \"" + name + "\"");
                ok = false;
            } else if (!value.is_boolean()) {
                error(at, "expected true or false, got " + shown(value));
                ok = false;
            } else if (set.parameters[p].trigger && !value.get<bool>()) {
                error(at, "a trigger can only be true (set)");
                ok = false;
            } else {
                tr.when.push_back({p, value.get<bool>()});
                // Remembered once for the whole transition, so a user of the set needn't search
                // the conditions for a trigger.
                tr.hasTrigger = tr.hasTrigger || set.parameters[p].trigger;
            }
        }
        return ok;
    }

    // Must be declared before errors_, which is constructed from it: members are initialised in
    // the order of their declaration.
    std::string file_;
    Assets& assets_;
    FileErrors errors_;
    bool failed_ = false;
};

} // namespace

// Appends the problems to errors and returns null if there were any. Nothing is cached here; that
// is left to loadAsset.
std::shared_ptr<const AnimationSet> AnimationSet::parse(const json& data, const std::string& path,
                                                        Assets& assets, std::vector<std::string>& errors) {
    return Reader(path, assets, errors).read(data, path);
}

// The path has no ".json" and is also the cache key. Every failure returns null with a message in
// error.
std::shared_ptr<const AnimationSet> AnimationSet::loadAsset(Assets& assets, const std::string& path,
                                                            std::string& error) {
    if (auto cached = assets.cached<AnimationSet>(path))
        return cached;
    const std::string shownName = path + ".json";
    std::filesystem::path file = assets.resolve(shownName, error);
    if (file.empty())
        return nullptr;
    if (!isRegularFile(file)) {
        error = "no animation set \"" + path + "\" (looked for " + shownName + ")";
        return nullptr;
    }
    std::vector<std::string> errors;
    json data;
    std::shared_ptr<const AnimationSet> set;
    // When the file can't be read as JSON, set stays null and the failure is handled below
    // together with parse errors.
    if (SceneLibrary::readJson(file, shownName, data, errors))
        set = parse(data, path, assets, errors);
    if (!set) {
        // The caller gets a single message, so the first problem goes there and the rest to the
        // log. Three problems give the first one followed by "(and 2 more problems, logged)".
        for (std::size_t i = 1; i < errors.size(); ++i)
            log::error(errors[i]);
        error = errors.empty() ? shownName + ": cannot be read" : errors.front();
        if (errors.size() > 1)
            error += " (and " + std::to_string(errors.size() - 1) + " more problems, logged)";
        return nullptr;
    }
    // Only a complete set is stored, so a failed load is tried afresh on the next call.
    assets.store<AnimationSet>(path, set);
    return set;
}

} // namespace engine
