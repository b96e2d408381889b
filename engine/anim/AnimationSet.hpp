#pragma once

#include "engine/core/Math.hpp"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Assets;
struct Sprite;

// A state machine of sprite clips, read from a content file (Animations/NAME.json; the format is
// described in Assets/Animations/README.md). Many animators share one set; it never changes once loaded.
struct AnimationSet {
    // A named value that transitions test: a flag (true/false) or a trigger (set until a transition
    // uses it or a script resets it).
    struct Parameter {
        std::string name;
        bool trigger = false;
        bool initial = false; // start value of a flag
    };
    // Where the clip has moved the object at a time: an offset from where it stood when the state began.
    struct Keyframe {
        double time = 0; // seconds into the clip
        Vec2 offset;     // local position offset, world units
    };
    // A script operation called by name when the clip passes a time.
    struct Event {
        double time = 0;  // seconds into the clip, 0..length
        std::string call; // operation name, sent to every component of the object that has it
        std::optional<nlohmann::json> arg; // the operation's argument, if it takes one
    };
    // One state and its clip.
    struct State {
        std::string name;
        std::vector<std::shared_ptr<const Sprite>> frames; // may be empty: the state leaves the picture alone
        double fps = 12;                                   // frames per second
        bool loop = true;                                  // false: hold the last frame once the clip ends
        double length = 0;                                 // seconds of one pass through the clip
        std::vector<Keyframe> motion; // by time; empty: the clip does not move the object
        std::vector<Event> events;    // by time

        // Index of the frame shown at a time within one pass (0..length); -1 when the clip has no frames.
        int frameAt(double clipTime) const;
        // The motion offset at a time within one pass, interpolated linearly between keyframes.
        Vec2 offsetAt(double clipTime) const;
    };
    // A condition of a transition: a flag equals a value, or a trigger is set (value true).
    struct Condition {
        int parameter = 0;
        bool value = true;
    };
    // A way from one state (or from every state) to another.
    struct Transition {
        int from = anyState;
        int to = 0;
        std::vector<Condition> when; // all must hold
        // Seconds the current state must have played before the transition may fire; none: any time.
        std::optional<double> exitTime;
        bool exitAtClipEnd = false; // exitTime is the current state's clip length
        bool hasTrigger = false;    // some condition is a trigger

        // Seconds into the state after which this transition may fire (0 without an exit time).
        double exitAfter(const State& current) const;
    };
    static constexpr int anyState = -1;

    std::string path; // "Animations/NAME"
    std::vector<Parameter> parameters;
    std::vector<State> states;
    std::vector<Transition> transitions;
    int defaultState = 0;
    // For each state, the transitions that may leave it, in the order they are tried: transitions from
    // "any" first, then the state's own, each in file order.
    std::vector<std::vector<int>> candidates;

    // Index of a parameter or a state by name, or -1.
    int parameter(std::string_view name) const;
    int state(std::string_view name) const;

    // True the first time it is asked about a key, so a problem seen every frame is logged only once.
    bool firstWarning(const std::string& key) const { return warned_.insert(key).second; }

    // Loads Animations/NAME.json for the path "Animations/NAME", once per run. On failure, null with
    // error set (the first problem; all of them are logged when there are several).
    static std::shared_ptr<const AnimationSet> loadAsset(Assets& assets, const std::string& path,
                                                         std::string& error);
    // Reads a set from JSON; every problem is appended to errors as "Animations/NAME.json: where: message".
    // Sprites are loaded through assets. Null when there was any problem.
    static std::shared_ptr<const AnimationSet> parse(const nlohmann::json& data, const std::string& path,
                                                     Assets& assets, std::vector<std::string>& errors);

private:
    mutable std::set<std::string> warned_;
};

} // namespace engine
