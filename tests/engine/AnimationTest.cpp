/*
 * Checks the animator and the loader of its JSON animation sets. Most tests write a set into a
 * temporary content folder, load it, give it to an Animator and run frames of 1/8 s, then look at
 * the state, the state's time, the sprite's path, the position and the events recorded by
 * AnimProbe. Times are sums of binary fractions, so they are compared exactly. The last part feeds
 * broken sets to the loader and compares whole error messages, so a change of wording there has to
 * be made here as well.
 */
#include "engine/anim/Animation.hpp"

#include "engine/anim/AnimationSet.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Assets.hpp"
#include "engine/scene/Registry.hpp"
#include "support/TestWorld.hpp"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace engine;
using testing::ElementsAre;
using testing::HasSubstr;
using testing_support::runFrames;
using testing_support::TempAssets;

namespace {

// Records the animation events that reach it; Land may also do something to the world.
class AnimProbe : public Script {
public:
    std::vector<std::string> calls;
    std::function<void()> onLand;
    // Records the call before running onLand, so it is listed even when onLand changes the
    // animator.
    void Land() {
        calls.push_back("Land");
        if (onLand)
            onLand();
    }
    void Mark(std::string what) { calls.push_back(what); }
};

// Four sprites that look alike: the tests tell them apart by path, such as Art/t.art#a, and not by
// their pixels.
constexpr const char* fourPictures = R"(palette
  k #202020
sprite a
  k
sprite b
  k
sprite c
  k
sprite d
  k
)";

// Holds a world with the Animation system, over a temporary content folder. The helpers write sets
// into it and build objects that can play them.
class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest() { assets.write("Art/t.art", fourPictures); }

    // Writes the text as a file and loads it through the world's assets, by its path without
    // ".json". A set that does not load fails the test with the loader's message, but the test
    // goes on with a null pointer.
    std::shared_ptr<const AnimationSet> set(const std::string& name, const std::string& text) {
        assets.write("Animations/" + name + ".json", text);
        std::string error;
        auto loaded = AnimationSet::loadAsset(world.assets(), "Animations/" + name, error);
        EXPECT_TRUE(loaded) << error;
        return loaded;
    }
    // An object with a picture, an event probe and an animator running the set.
    Animator& animated(std::shared_ptr<const AnimationSet> s) {
        Object& o = world.create("Thing");
        o.add<SpriteRenderer>();
        o.add<AnimProbe>();
        auto& a = o.add<Animator>();
        a.setAnimationSet(std::move(s));
        return a;
    }
    // Gives an empty string while no sprite is set. The object must have a SpriteRenderer, as
    // those made by animated() do.
    static std::string picture(const Animator& a) {
        auto* r = a.object().get<SpriteRenderer>();
        return r->sprite ? r->sprite->path : "";
    }
    static std::vector<std::string>& calls(const Animator& a) { return a.object().get<AnimProbe>()->calls; }
    // Frames of 1/8 s: every time in these tests is an exact binary fraction.
    void frames(int n) { runFrames(world, n, 0.125); }

    // The order matters: members are built from top to bottom, and the world needs the folder's
    // root, as the system needs the world.
    TempAssets assets;
    World world{assets.root()};
    Animation& animation = world.addSystem<Animation>(world);
};

} // namespace

// Makes the two methods callable by name from a set's events. The loader refuses an event whose
// operation no registered component type has, so sets that call Land or Mark depend on this.
ENGINE_REGISTER(AnimProbe) {
    t.operation("Land", &AnimProbe::Land);
    t.operation("Mark", &AnimProbe::Mark);
}

// Follows flags and triggers through a small graph. At 4 pictures a second each lasts two frames:
// after one frame in "run" the time is 0.125 and picture b shows, after two it is 0.25 and c
// shows.
TEST_F(AnimatorTest, TriggersAndFlagsDriveTransitionsAndATriggerIsUsedOnce) {
    auto& a = animated(set("Boy", R"({
        "parameters": {"Hop": "trigger", "Run": false, "Wave": "trigger"},
        "default": "idle",
        "states": {"idle": {"frames": ["Art/t.art#a"], "fps": 4},
                   "run": {"frames": ["Art/t.art#b", "Art/t.art#c"], "fps": 4},
                   "hop": {"frames": ["Art/t.art#d"], "length": 1, "loop": false},
                   "wave": {"length": 0.25, "loop": false}},
        "transitions": [{"from": "idle", "to": "run", "when": {"Run": true}},
                        {"from": "run", "to": "idle", "when": {"Run": false}},
                        {"from": "idle", "to": "hop", "when": {"Hop": true}},
                        {"from": "hop", "to": "idle", "exitTime": "end"},
                        {"from": "idle", "to": "wave", "when": {"Wave": true}},
                        {"from": "wave", "to": "idle", "exitTime": "end"}]})"));
    frames(1);
    EXPECT_EQ(a.currentState(), "idle");
    EXPECT_EQ(picture(a), "Art/t.art#a");

    a.setBool("Run", true);
    frames(1);
    EXPECT_EQ(a.currentState(), "run");
    EXPECT_EQ(picture(a), "Art/t.art#b");
    frames(1);
    EXPECT_EQ(picture(a), "Art/t.art#c");

    // Nothing leaves "run" on Hop: the trigger waits, set twice but used once.
    a.setTrigger("Hop");
    a.setTrigger("Hop");
    frames(2);
    EXPECT_EQ(a.currentState(), "run");
    EXPECT_TRUE(a.getBool("Hop"));
    // Clearing Run opens the way to "idle", and the waiting Hop leads on to "hop". Both
    // transitions happen within the one frame that follows, so "idle" is not seen in between.
    a.setBool("Run", false);
    frames(1);
    EXPECT_EQ(a.currentState(), "hop");
    EXPECT_FALSE(a.getBool("Hop"));
    // "hop" is already 0.125 s old, so it reaches its length of 1 s during these eight frames. The
    // next eight show that the used trigger does not start it again.
    frames(8);
    EXPECT_EQ(a.currentState(), "idle");
    frames(8);
    EXPECT_EQ(a.currentState(), "idle");

    a.setTrigger("Wave");
    // Taken back before a frame has run, the trigger has no effect.
    a.resetTrigger("Wave");
    frames(1);
    EXPECT_EQ(a.currentState(), "idle");
}

// A transition from "any" also applies to the state it leads to. With a flag that would restart
// the state on every frame, so only a trigger may do it.
TEST_F(AnimatorTest, AnyStateTransitionsRestartOnlyForATrigger) {
    auto& a = animated(set("Any", R"({
        "parameters": {"Die": "trigger", "Swim": false},
        "default": "idle",
        "states": {"idle": {"length": 1}, "die": {"length": 1, "loop": false}, "swim": {"length": 1}},
        "transitions": [{"from": "any", "to": "die", "when": {"Die": true}},
                        {"from": "any", "to": "swim", "when": {"Swim": true}},
                        {"from": "swim", "to": "idle", "when": {"Swim": false}}]})"));
    a.setBool("Swim", true);
    frames(3);
    EXPECT_EQ(a.currentState(), "swim");
    EXPECT_EQ(a.stateTime(), 0.375); // a flag that stays true does not restart the state

    a.setBool("Swim", false);
    a.setTrigger("Die");
    frames(2);
    EXPECT_EQ(a.currentState(), "die");
    EXPECT_EQ(a.stateTime(), 0.25);
    // Set while "die" is already playing. Without a restart the time would go from 0.25 to 0.375;
    // starting over gives 0.125.
    a.setTrigger("Die");
    frames(1);
    EXPECT_EQ(a.currentState(), "die");
    EXPECT_EQ(a.stateTime(), 0.125);
}

// At speed 2 a frame plays 0.25 s. State "a" lasts 3 / 8 = 0.375 s, so the second frame reaches
// 0.5 and runs 0.125 s over, and "b" starts with that rest instead of at 0.
TEST_F(AnimatorTest, ExitTimeTransitionsKeepTheFramesLeftoverTime) {
    auto& a = animated(set("Exit", R"({
        "parameters": {"Go": false},
        "default": "a",
        "states": {"a": {"frames": ["Art/t.art#a", "Art/t.art#b", "Art/t.art#c"], "fps": 8, "loop": false},
                   "b": {"frames": ["Art/t.art#d"], "length": 2},
                   "c": {"length": 1}},
        "transitions": [{"from": "a", "to": "b", "exitTime": "end"},
                        {"from": "b", "to": "c", "exitTime": 1, "when": {"Go": true}}]})"));
    a.speed = 2; // frames of 1/4 s of animation
    frames(1);
    EXPECT_EQ(a.currentState(), "a");
    EXPECT_EQ(picture(a), "Art/t.art#c");
    frames(1);
    EXPECT_EQ(a.currentState(), "b");
    EXPECT_EQ(a.stateTime(), 0.125);
    EXPECT_EQ(picture(a), "Art/t.art#d");

    // Past its exit time the transition still waits for its condition.
    frames(4);
    EXPECT_EQ(a.currentState(), "b");
    EXPECT_EQ(a.stateTime(), 1.125);
    a.setBool("Go", true);
    frames(1);
    EXPECT_EQ(a.currentState(), "c");
    // The time spent waiting is not handed on. Counted from the exit time "c" would be at 0.375,
    // but it gets just the 0.25 s of this frame.
    EXPECT_EQ(a.stateTime(), 0.25);
}

// Swaps between two sets that share the parameter Run. The value set by the test survives each
// swap, while a parameter that only the new set has takes its start value from the file.
TEST_F(AnimatorTest, ReplacingTheSetStartsOverAndKeepsSharedParameters) {
    auto walker = set("Walker", R"({
        "parameters": {"Run": false, "Hop": "trigger"},
        "default": "idle",
        "states": {"idle": {"frames": ["Art/t.art#a"]}, "run": {"frames": ["Art/t.art#b"]}},
        "transitions": [{"from": "idle", "to": "run", "when": {"Run": true}}]})");
    auto robot = set("Robot", R"({
        "parameters": {"Run": false, "Robot": true},
        "default": "stand",
        "states": {"stand": {"frames": ["Art/t.art#c"]}, "walk": {"frames": ["Art/t.art#d"]}},
        "transitions": [{"from": "stand", "to": "walk", "when": {"Run": true}}]})");
    auto& a = animated(walker);
    a.setBool("Run", true);
    frames(2);
    EXPECT_EQ(a.currentState(), "run");

    a.setAnimationSet(robot);
    EXPECT_EQ(a.animationSet(), robot);
    // The new set's default state is in place at once, before any frame has run.
    EXPECT_EQ(a.currentState(), "stand");
    EXPECT_TRUE(a.getBool("Run"));
    EXPECT_TRUE(a.getBool("Robot"));
    frames(1);
    EXPECT_EQ(a.currentState(), "walk");
    EXPECT_EQ(picture(a), "Art/t.art#d");

    // The same set again changes nothing.
    a.setAnimationSet(robot);
    frames(1);
    EXPECT_EQ(a.currentState(), "walk");
    // Two frames of 0.125 s without a break. Had the repeated call started the set over, the time
    // would be 0.125.
    EXPECT_EQ(a.stateTime(), 0.25);

    // A name the set lacks is ignored, with one warning however often it is used.
    testing::internal::CaptureStderr();
    a.setTrigger("Hop");
    a.setTrigger("Hop");
    a.play("nowhere");
    std::string log = testing::internal::GetCapturedStderr();
    // The first and the last match being the same means the text occurs once. Both would also be
    // equal if it were absent, which the next check rules out.
    EXPECT_EQ(log.find("has no parameter \"Hop\""), log.rfind("has no parameter \"Hop\""));
    EXPECT_THAT(log, HasSubstr("animation set \"Animations/Robot\" has no parameter \"Hop\" (on \"Thing\")"));
    EXPECT_THAT(log, HasSubstr("has no state \"nowhere\""));

    // play() takes effect at once and begins the state at time 0, with no frame needed.
    a.play("stand");
    EXPECT_EQ(a.currentState(), "stand");
    EXPECT_EQ(a.stateTime(), 0);
    a.setAnimationSet(walker);
    frames(1);
    EXPECT_EQ(a.currentState(), "run");
}

// Freezes the animator in two ways, by disabling the component and by deactivating its object.
// Picture, motion, events and state time must all stop, and go on later from where they stood.
TEST_F(AnimatorTest, ADisabledOrInactiveAnimatorFreezes) {
    auto& a = animated(set("Freeze", R"({
        "default": "go",
        "states": {"go": {"frames": ["Art/t.art#a", "Art/t.art#b", "Art/t.art#c", "Art/t.art#d"], "fps": 4,
                          "loop": false, "motion": [{"time": 0, "offset": [0, 0]}, {"time": 1, "offset": [4, 0]}],
                          "events": [{"time": 0.5, "call": "Land"}]}}})"));
    // 0.25 s in: at 4 pictures a second this is the second one, and the motion of 4 units in 1 s
    // has covered 1.
    frames(2);
    EXPECT_EQ(picture(a), "Art/t.art#b");
    EXPECT_EQ(a.transform().position().x, 1);

    a.setEnabled(false);
    std::string error;
    // Puts in another picture by hand. If it is still there eight frames later, the disabled
    // animator has not written to the renderer.
    a.object().get<SpriteRenderer>()->setSprite(Sprite::loadAsset(world.assets(), "Art/t.art#a", error));
    frames(8);
    EXPECT_EQ(picture(a), "Art/t.art#a");
    EXPECT_EQ(a.transform().position().x, 1);
    EXPECT_TRUE(calls(a).empty());
    EXPECT_EQ(a.stateTime(), 0.25);

    a.setEnabled(true);
    a.object().setActive(false);
    frames(8);
    EXPECT_EQ(a.stateTime(), 0.25);

    a.object().setActive(true);
    // The 16 frozen frames are not made up for: 0.25 + 0.25 = 0.5 s gives picture c, x = 2 and the
    // event at 0.5.
    frames(2);
    EXPECT_EQ(picture(a), "Art/t.art#c");
    EXPECT_EQ(a.transform().position().x, 2);
    EXPECT_THAT(calls(a), ElementsAre("Land"));
}

// Compares a clip played in many short frames with the same clip played in one long one. Both must
// give the same calls, with none lost, doubled or out of order.
TEST_F(AnimatorTest, EventsFireOncePerPassInTimeOrderEvenInOneLongFrame) {
    // Listed out of order; the two at 0.25 keep their file order.
    const std::string events =
        R"([{"time": 0.5, "call": "Mark", "arg": "end"}, {"time": 0, "call": "Mark", "arg": "start"},
                                   {"time": 0.25, "call": "Mark", "arg": "mid"}, {"time": 0.25, "call": "Land"}])";
    auto looping =
        set("Loop", R"({"default": "s", "states": {"s": {"length": 0.5, "events": )" + events + "}}}");
    auto once = set("Once", R"({"default": "s", "states": {"s": {"length": 0.5, "loop": false, "events": )" +
                                events + "}}}");
    auto& steady = animated(looping);
    auto& fast = animated(looping);
    // In that second the clip of 0.5 s runs twice. The end of a pass fires both the event at 0.5
    // and the one at 0 of the next pass, so the list closes with a third "start".
    fast.speed = 8; // one frame of 1/8 s plays a whole second of the clip
    auto& held = animated(once);
    frames(1);
    const auto twoPasses = ElementsAre("start", "mid", "Land", "end", "start", "mid", "Land", "end", "start");
    EXPECT_THAT(calls(fast), twoPasses);
    // With the frame before, this makes eight, so the steady animator has also played 1 s.
    frames(7);
    EXPECT_THAT(calls(steady), twoPasses);
    // After 16 frames, or 2 s, the set that does not loop still shows one pass and no second
    // "start".
    frames(8);
    EXPECT_THAT(calls(held), ElementsAre("start", "mid", "Land", "end"));
}

// At speed 8 one frame would pass both the event at 0.25 and the one at 0.5. Each Land handler
// replaces the set, disables the animator or jumps to another state, and "after" must then not
// fire in any of the three.
TEST_F(AnimatorTest, AnEventThatChangesTheAnimatorEndsItsStep) {
    const std::string events = R"({"default": "s", "states": {"s": {"length": 1, "loop": false, "events": [
        {"time": 0.25, "call": "Land"}, {"time": 0.5, "call": "Mark", "arg": "after"}]}, "t": {"length": 1}}})";
    auto other = set("Other", R"({"default": "x", "states": {"x": {"frames": ["Art/t.art#d"]}}})");
    auto& replaced = animated(set("Events", events));
    auto& disabled = animated(set("Events", events));
    auto& jumped = animated(set("Events", events));
    replaced.object().get<AnimProbe>()->onLand = [&] { replaced.setAnimationSet(other); };
    disabled.object().get<AnimProbe>()->onLand = [&] { disabled.setEnabled(false); };
    jumped.object().get<AnimProbe>()->onLand = [&] { jumped.play("t"); };
    for (Animator* a : {&replaced, &disabled, &jumped})
        a->speed = 8;
    frames(1);
    for (Animator* a : {&replaced, &disabled, &jumped})
        EXPECT_THAT(calls(*a), ElementsAre("Land"));
    EXPECT_EQ(replaced.currentState(), "x");
    // The clock stops at the event's own time, not at the 1 s the frame would have reached.
    EXPECT_EQ(disabled.stateTime(), 0.25);
    EXPECT_EQ(jumped.currentState(), "t");
    frames(1);
    EXPECT_EQ(picture(replaced), "Art/t.art#d");
    // One full frame of 1 s counted from 0. The 0.75 s left over when the event jumped was
    // dropped; otherwise this would be 1.75.
    EXPECT_EQ(jumped.stateTime(), 1);
}

// The handler removes the animator while its own step is still running, so the step must not touch
// it after the event returns.
TEST_F(AnimatorTest, AnEventMayDestroyItsObjectMidStep) {
    auto events = set("Leave", R"({"default": "s", "states": {"s": {"length": 1, "events": [
        {"time": 0.25, "call": "Land"}, {"time": 0.5, "call": "Mark", "arg": "after"}]}}})");
    auto& first = animated(events);
    // A second animator goes away together with the first, so the system must not go on to step it
    // either.
    animated(events);
    first.speed = 8;
    // Loading a scene at once removes every object, this animator's included, inside the event.
    first.object().get<AnimProbe>()->onLand = [&] { world.loadSceneNow("Main Menu"); };
    frames(2);
    EXPECT_EQ(world.find<Animator>(), nullptr);
}

// Motion adds the change of the offset since the last step and does not set a position, so moves
// made by other code are kept.
TEST_F(AnimatorTest, MotionMovesTheObjectAlongWithOtherMoves) {
    auto& walk = animated(set("Walk", R"({"default": "s", "states": {"s": {"length": 1, "loop": false,
        "motion": [{"time": 0, "offset": [0, 0]}, {"time": 0.5, "offset": [2, 1]}]}}})"));
    walk.transform().setLocalPosition({5, 5, 3});
    // 0.25 s is half way to the key at 0.5 s, so the offset is (1, 0.5) and the object goes from
    // (5, 5) to (6, 5.5). The z of 3 is left alone.
    frames(2);
    EXPECT_EQ(walk.transform().localPosition(), Vec3(6, 5.5f, 3));
    walk.transform().setLocalPosition({15, 5.5f, 3});
    // The other half adds (1, 0.5) again, now from x = 15. After the last key the offset holds, so
    // the eight frames that follow move nothing.
    frames(2);
    EXPECT_EQ(walk.transform().localPosition(), Vec3(16, 6, 3));
    frames(8);
    EXPECT_EQ(walk.transform().localPosition(), Vec3(16, 6, 3));

    // A looping bob comes back to where it began on every pass.
    auto& bob = animated(set("Bob", R"({"default": "s", "states": {"s": {"length": 0.5,
        "motion": [{"time": 0, "offset": [0, 0]}, {"time": 0.25, "offset": [0, 1]}, {"time": 0.5, "offset": [0, 0]}]}}})"));
    frames(2);
    EXPECT_EQ(bob.transform().localPosition().y, 1);
    // Eight frames in all make 1 s, which is two passes of 0.5 s, and nothing may have piled up
    // between them.
    frames(6);
    EXPECT_EQ(bob.transform().localPosition().y, 0);
}

// The set loads, because AnimProbe registers Land, but this object has no AnimProbe. Ten frames
// play 1.25 s, past the event at 0.5, and the message must still come only once.
TEST_F(AnimatorTest, AnEventNoComponentCanTakeIsLoggedWhenTheAnimatorStarts) {
    auto s =
        set("Lonely",
            R"({"default": "s", "states": {"s": {"length": 1, "events": [{"time": 0.5, "call": "Land"}]}}})");
    Object& o = world.create("Lonely");
    o.add<Animator>().setAnimationSet(s);
    testing::internal::CaptureStderr();
    frames(10);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_THAT(
        log,
        HasSubstr("Animator on \"Lonely\": animation set \"Animations/Lonely\", state \"s\": no component of "
                  "this object has the operation \"Land\" that its event calls"));
    EXPECT_EQ(log.find("Animator on"), log.rfind("Animator on"));
}

TEST_F(AnimatorTest, SceneFilesSetTheAnimationsAndRefuseABrokenSet) {
    set("Box", R"({"default": "s", "states": {"s": {"frames": ["Art/t.art#b"]}}})");
    assets.write("Animations/Broken.json", R"({"default": "s", "states": {"s": {"fps": -1}}})");
    assets.write("Scenes/Main Menu.json", R"({"objects": [{"name": "Box", "components": [
        {"type": "SpriteRenderer"}, {"type": "Animator", "animations": "Animations/Box", "speed": 0.5}]}]})");
    ASSERT_TRUE(world.loadSceneNow("Main Menu"));
    frames(1);
    auto* a = world.find<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->speed, 0.5f);
    EXPECT_EQ(picture(*a), "Art/t.art#b");

    assets.write("Scenes/Main Menu.json", R"({"objects": [{"name": "Box", "components": [
        {"type": "Animator", "animations": "Animations/Broken"}]}]})");
    testing::internal::CaptureStderr();
    // One broken set makes the whole scene load fail, and the message names the set's file and the
    // key at fault.
    EXPECT_FALSE(world.loadSceneNow("Main Menu"));
    EXPECT_THAT(
        testing::internal::GetCapturedStderr(),
        HasSubstr("Animations/Broken.json: states.s.fps: expected frames per second above 0, got -1"));
}

TEST(AnimationContent, TheDemoBoxHopsAndLandsWhereItStarted) {
    World world(EW_SOURCE_DIR "/Assets");
    world.addSystem<Animation>(world);
    std::string error;
    auto demo = AnimationSet::loadAsset(world.assets(), "Animations/DemoBox", error);
    ASSERT_TRUE(demo) << error;
    Object& box = world.create("Box");
    box.add<SpriteRenderer>();
    auto& a = box.add<Animator>();
    a.setAnimationSet(demo);
    a.setTrigger("Hop");
    runFrames(world, 2, 0.125);
    EXPECT_EQ(a.currentState(), "hop");
    EXPECT_NEAR(box.transform().position().y, 1, 1e-5);
    EXPECT_EQ(box.get<SpriteRenderer>()->sprite->path, "Art/demo.art#box");
    runFrames(world, 2, 0.125);
    EXPECT_EQ(a.currentState(), "idle");
    EXPECT_NEAR(box.transform().position().y, 0, 1e-5);
}

// Each broken file gives one exact message, naming the place of the problem.
TEST(AnimationSetFile, ProblemsAreReportedWithTheirPlace) {
    const std::string art = "Art/t.art";
    // A valid start of a set without its outer braces, so a case can add one wrong part around it
    // and nothing else is at fault.
    const std::string ok = R"("default": "s", "states": {"s": {"frames": ["Art/t.art#a"]}})";
    // The messages leave out the file name, which the loop puts in front. Columns count from 1 and
    // point at the second key's opening quote: in the first case with a doubled key 48 characters
    // come before it, hence column 49. In the other one the key is spelled with an escape for "p",
    // so keys are compared after decoding.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {R"([1, 2])",
         R"((file): expected {"parameters": {...}, "default": STATE, "states": {...}, "transitions": [...]})"},
        {"{" + ok + R"(, "transition": []})", R"((file): unknown key "transition")"},
        {R"({"default": "s", "states": {}})",
         R"(states: expected {"name": {...}, ...} with at least one state)"},
        {R"({"states": {"s": {}}})", "default: missing (the name of the state to start in)"},
        {R"({"default": "walk", "states": {"s": {}}})", R"(default: no state "walk")"},
        {R"({"default": "s", "states": {"s": {"fsp": 3}}})", R"(states.s: unknown key "fsp")"},
        {R"({"default": "s", "states": {"s": {}, "any": {}}})",
         R"(states.any: "any" is reserved for transitions from every state)"},
        {R"({"default": "s", "states": {"s": {"fps": 0}}})",
         "states.s.fps: expected frames per second above 0, got 0"},
        {R"({"default": "s", "states": {"s": {"loop": "yes"}}})",
         R"(states.s.loop: expected true or false, got "yes")"},
        {R"({"default": "s", "states": {"s": {"length": 0}}})",
         "states.s.length: expected seconds (above 0), got 0"},
        {R"({"default": "s", "states": {"s": {"frames": ["Art/t.art#a", 7]}}})",
         R"(states.s.frames[1]: expected a sprite path ("Art/SHEET.art#NAME"), got 7)"},
        {R"({"default": "s", "states": {"s": {"length": 1, "motion": [{"time": 0.5, "offset": [0, 0]}, {"time": 0.25, "offset": [1, 0]}]}}})",
         "states.s.motion[1].time: keyframes must be in time order (0.25 s comes after 0.5 s)"},
        {R"({"default": "s", "states": {"s": {"motion": [{"time": 0, "offset": [1]}]}}})",
         "states.s.motion[0].offset: expected [x, y], got a list"},
        {R"({"default": "s", "states": {"s": {"frames": ["Art/t.art#a", "Art/t.art#b"], "fps": 4, "events": [{"time": 2, "call": "Land"}]}}})",
         R"(states.s.events[0].time: 2 s is after the end of the clip (0.5 s); give the state a longer "length")"},
        {R"({"default": "s", "states": {"s": {"events": [{"time": 0, "call": "Nope"}]}}})",
         R"(states.s.events[0].call: no component type has an operation "Nope")"},
        {R"({"default": "s", "states": {"s": {"events": [{"time": 0, "call": "Mark"}]}}})",
         R"(states.s.events[0].call: "Mark" takes an argument: give it as "arg")"},
        {R"({"default": "s", "states": {"s": {"events": [{"time": 0, "call": "Land", "arg": 1}]}}})",
         R"(states.s.events[0].arg: "Land" takes no argument)"},
        {R"({"default": "s", "states": {"s": {"events": [{"time": 0, "call": "Mark", "arg": 3}]}}})",
         "states.s.events[0].arg: expected text, got a number"},
        {R"({"parameters": {"Run": 1}, )" + ok + "}",
         R"(parameters.Run: expected true or false (a flag and its start value) or "trigger", got 1)"},
        {"{" + ok + R"(, "transitions": [{"from": "s", "to": "jump", "exitTime": 1}]})",
         R"(transitions[0].to: no state "jump")"},
        {"{" + ok + R"(, "transitions": [{"to": "s", "exitTime": 1}]})",
         R"(transitions[0].from: missing (a state name or "any"))"},
        {"{" + ok + R"(, "transitions": [{"from": "any", "to": "s", "when": {"Jmp": true}}]})",
         R"(transitions[0].when.Jmp: no parameter "Jmp")"},
        {R"({"parameters": {"Hop": "trigger"}, )" + ok +
             R"(, "transitions": [{"from": "s", "to": "s", "when": {"Hop": false}}]})",
         "transitions[0].when.Hop: a trigger can only be true (set)"},
        {"{" + ok + R"(, "transitions": [{"from": "s", "to": "s", "exitTime": "later"}]})",
         R"(transitions[0].exitTime: expected seconds (0 or more) or "end", got "later")"},
        {"{" + ok + R"(, "transitions": [{"from": "s", "to": "s"}]})",
         R"(transitions[0]: needs "when" or "exitTime" (otherwise it would fire at once, every time))"},
        // A key given twice would let the later copy win unseen; sibling objects may share keys.
        {R"({"parameters": {"Hop": "trigger", "Run": false, "Hop": "trigger"}, )" + ok + "}",
         R"(line 1, column 49: the key "Hop" is given twice in one object; keep one)"},
        {R"({"default": "s", "states": {"s": {"fps": 2}, "t": {"fps": 3, "f\u0070s": 4}}})",
         R"(line 1, column 62: the key "fps" is given twice in one object; keep one)"},
    };
    TempAssets assets;
    assets.write(art, fourPictures);
    World world(assets.root());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each round overwrites the same file, so the loader has to read it anew after refusing
        // the one before.
        assets.write("Animations/Bad.json", c.text);
        std::string error;
        EXPECT_EQ(AnimationSet::loadAsset(world.assets(), "Animations/Bad", error), nullptr);
        // Compared in full, so a second problem added to the text would show up as well.
        EXPECT_EQ(error, "Animations/Bad.json: " + c.message);
    }

    // A sprite the sheet lacks is reported with the sheet's own explanation.
    std::string spriteError;
    // Asks the sprite loader for its own message first, so the check below does not repeat that
    // wording.
    EXPECT_EQ(Sprite::loadAsset(world.assets(), "Art/t.art#zz", spriteError), nullptr);
    assets.write("Animations/Bad.json", R"({"default": "s", "states": {"s": {"frames": ["Art/t.art#zz"]}}})");
    std::string error;
    EXPECT_EQ(AnimationSet::loadAsset(world.assets(), "Animations/Bad", error), nullptr);
    EXPECT_EQ(error, "Animations/Bad.json: states.s.frames[0]: " + spriteError);

    // Every problem of a file is found, not only the first.
    std::vector<std::string> errors;
    // parse() collects its problems in a list, here two from one state in the order of the checks.
    // It gets the name without ".json" and adds that to the messages itself.
    auto parsed = AnimationSet::parse(
        nlohmann::json::parse(R"({"default": "s", "states": {"s": {"fps": 0, "loop": 1}}})"),
        "Animations/Two", world.assets(), errors);
    EXPECT_EQ(parsed, nullptr);
    EXPECT_THAT(errors,
                ElementsAre("Animations/Two.json: states.s.fps: expected frames per second above 0, got 0",
                            "Animations/Two.json: states.s.loop: expected true or false, got 1"));

    EXPECT_EQ(AnimationSet::loadAsset(world.assets(), "Animations/Nope", error), nullptr);
    EXPECT_EQ(error, R"(no animation set "Animations/Nope" (looked for Animations/Nope.json))");
    // A path that climbs out of the content folder is refused with a message of its own, not
    // reported as a missing file.
    EXPECT_EQ(AnimationSet::loadAsset(world.assets(), "../outside", error), nullptr);
    EXPECT_THAT(error, HasSubstr("must not leave the content folder"));
}
