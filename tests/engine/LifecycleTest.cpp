/*
 * Drives a World frame by frame and checks in what order script hooks run, when new and removed
 * objects come and go, and how transforms follow their parents. The recorder scripts append to one
 * shared vector as their hooks fire, and take() hands that log over and empties it, so an
 * expectation covers just what happened since the previous take(). The hook tests clear the vector
 * first, since it outlasts a single test. Frames of 0.02 s hold one physics step each, which is
 * what makes exact hook lists possible. Scene tests write JSON into a temporary asset folder
 * before loading it by name.
 */
#include "engine/scene/Registry.hpp"
#include "engine/scene/SceneLibrary.hpp"
#include "support/TestWorld.hpp"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::runFrames;
using testing_support::TempAssets;

namespace {

// Shared by the recorders of a test, so the order of entries is the order of hook calls across
// objects, not just within one script.
std::vector<std::string> events;

// Logs every hook as "tag:hook".
class Recorder : public Script {
public:
    // The default tag lets add<Recorder>() work without arguments; lines from such a recorder
    // start with "r:".
    explicit Recorder(std::string tag_ = "r") : tag(std::move(tag_)) {}
    std::string tag;
    Ref<Object> spawnOnFrame;

protected:
    void note(const char* hook) { events.push_back(tag + ":" + hook); }
    void onCreated() override { note("created"); }
    void onEnabled() override { note("enabled"); }
    void onFirstFrame() override { note("first"); }
    void onPhysicsStep() override { note("step"); }
    void onFrame() override { note("frame"); }
    void onDisabled() override { note("disabled"); }
    void onRemoved() override { note("removed"); }
};

// Makes another recorder from inside its own every-frame hook, once.
class Spawner : public Recorder {
public:
    using Recorder::Recorder;

protected:
    // Logs its own "frame" before creating the child, so the child's "created" and "enabled" land
    // right after it in the log. The flag limits this to one child; without it every later frame
    // would add another and the expected lists would not hold.
    void onFrame() override {
        Recorder::onFrame();
        if (!done) {
            done = true;
            world().create("child").add<Recorder>("spawned");
        }
    }
    // Has its own flag, because the step and the frame hook spawn independently of each other
    // within the same frame.
    void onPhysicsStep() override {
        Recorder::onPhysicsStep();
        if (!stepDone) {
            stepDone = true;
            world().create("fromStep").add<Recorder>("stepSpawned");
        }
    }
    bool done = false, stepDone = false;
};

// Removes itself at creation when another of its type exists; the survivor is kept across loads.
class Singleton : public Script {
public:
    // Comes from scene data and tells the instance of one scene from that of the next, so a test
    // can see which one stayed.
    int id = 0;

protected:
    // The search also returns this script itself, hence the comparison with this. The first
    // instance finds no other and marks its object to survive; a later one finds the first and
    // takes the other path.
    void onCreated() override {
        for (Singleton* other : world().findAll<Singleton>())
            if (other != this) {
                // Removal is deferred, so the duplicate can still be found after this call.
                // Returning here keeps it from being marked as a survivor too.
                world().remove(object());
                return;
            }
        world().surviveSceneLoads(object());
    }
};

// The exchange leaves an empty vector behind, so the next hook starts a new log.
std::vector<std::string> take() {
    return std::exchange(events, {});
}

} // namespace

// Registration lets scene JSON name the type and fill its tag. Spawner has no entry here because
// the tests add it from code alone.
ENGINE_REGISTER(Recorder) {
    t.field("tag", &Recorder::tag);
}
ENGINE_REGISTER(Singleton) {
    t.field("id", &Singleton::id);
}

TEST(Lifecycle, HooksRunInFrameOrder) {
    World world;
    events.clear();
    world.create("a").add<Recorder>("a");
    // Both hooks have run by the time add() returns; no frame is needed for them.
    EXPECT_EQ(take(), (std::vector<std::string>{"a:created", "a:enabled"}));

    // One frame of exactly one physics step: first frame, step, frame.
    world.frame(0.02);
    EXPECT_EQ(take(), (std::vector<std::string>{"a:first", "a:step", "a:frame"}));
    world.frame(0.02);
    // The second frame has no "first": that hook runs once per script.
    EXPECT_EQ(take(), (std::vector<std::string>{"a:step", "a:frame"}));
}

TEST(Lifecycle, ScriptsMadeDuringAFrameStartAtTheRightPlace) {
    World world;
    events.clear();
    // The spawner acts in both hooks of the first frame, so one frame covers a script born in the
    // step and one born in the frame hook.
    world.create("s").add<Spawner>("s");
    world.frame(0.02);
    // Made in a physics step: first frame in the same frame, before the every-frame hooks.
    // Made in an every-frame hook: first frame at the start of the next frame.
    EXPECT_EQ(take(),
              (std::vector<std::string>{"s:created", "s:enabled", "s:first", "s:step", "stepSpawned:created",
                                        "stepSpawned:enabled", "stepSpawned:first", "s:frame",
                                        "spawned:created", "spawned:enabled", "stepSpawned:frame"}));
    // "spawned" gets its first frame ahead of all steps here. From then on the three scripts run
    // in the order they were made: s, stepSpawned, spawned.
    world.frame(0.02);
    EXPECT_EQ(take(), (std::vector<std::string>{"spawned:first", "s:step", "stepSpawned:step", "spawned:step",
                                                "s:frame", "stepSpawned:frame", "spawned:frame"}));
}

TEST(Lifecycle, DisabledAndInactiveScriptsWaitForTheirFirstFrame) {
    World world;
    events.clear();
    Object& parent = world.create("parent");
    // Switched off before the child exists, so even the recorder's "created" has to wait until the
    // parent is active.
    parent.setActive(false);
    Object& child = world.create("child", &parent);
    auto& r = child.add<Recorder>();
    world.frame(0.02);
    EXPECT_TRUE(take().empty()) << "nothing runs under an inactive parent";

    // Activation runs "created" and "enabled" at once, and disabling then adds "disabled". The
    // first frame is still owed, and comes only after the script is enabled again.
    parent.setActive(true);
    r.setEnabled(false);
    EXPECT_EQ(take(), (std::vector<std::string>{"r:created", "r:enabled", "r:disabled"}));
    world.frame(0.02);
    EXPECT_TRUE(take().empty());
    r.setEnabled(true);
    world.frame(0.02);
    EXPECT_EQ(take(), (std::vector<std::string>{"r:enabled", "r:first", "r:step", "r:frame"}));
}

TEST(Lifecycle, SceneLoadRemovesTheOldSceneAtTheEndOfTheFrame) {
    // The position in this list is the scene's index, so "Next" is 1.
    TempAssets assets({"Main Menu", "Next"});
    assets.write("Scenes/Main Menu.json",
                 R"({"objects": [{"name": "old", "components": [{"type": "Recorder", "tag": "old"}]}]})");
    assets.write("Scenes/Next.json",
                 R"({"objects": [{"name": "new", "components": [{"type": "Recorder", "tag": "new"}]}]})");
    World world(assets.root());
    events.clear();
    ASSERT_TRUE(world.loadSceneNow("Main Menu"));
    // Uses up the old scene's creation and first-frame hooks, so that the log below starts with an
    // ordinary frame.
    world.frame(0.02);
    take();

    world.loadScene("Next");
    EXPECT_EQ(world.sceneName(), "Main Menu") << "the load waits for the end of the frame";
    world.frame(0.02);
    // The old script gets its whole frame before it is torn down, and the new one is created after
    // that within the same call. Its first frame waits for the next call.
    EXPECT_EQ(take(), (std::vector<std::string>{"old:step", "old:frame", "old:disabled", "old:removed",
                                                "new:created", "new:enabled"}));
    EXPECT_EQ(world.sceneName(), "Next");
    EXPECT_EQ(world.sceneIndex(), 1);
    world.frame(0.02);
    EXPECT_EQ(take(), (std::vector<std::string>{"new:first", "new:step", "new:frame"}));
}

TEST(Lifecycle, TheScriptsOfOneObjectGetEachHookInSceneDataOrder) {
    // A script that extends another on the same object relies on running after it.
    TempAssets assets({"Main Menu"});
    // The tags are deliberately not in alphabetical order, so running scripts sorted by tag would
    // give a different log.
    assets.write("Scenes/Main Menu.json", R"({"objects": [
        {"name": "one", "components": [{"type": "Recorder", "tag": "b"}, {"type": "Recorder", "tag": "a"},
                                       {"type": "Recorder", "tag": "c"}]},
        {"name": "two", "components": [{"type": "Recorder", "tag": "z"}]}]})");
    World world(assets.root());
    events.clear();
    ASSERT_TRUE(world.loadSceneNow("Main Menu"));
    world.frame(0.02);
    // Called between frames, so object "one" still runs the whole second frame. Its scripts are
    // then all disabled before the first of them gets "removed", whereas creation goes script by
    // script.
    world.remove(*world.findByName("one"));
    world.frame(0.02);
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "b:created",  "b:enabled", "a:created", "a:enabled", "c:created",  "c:enabled",
                          "z:created",  "z:enabled", "b:first",   "a:first",   "c:first",    "z:first",
                          "b:step",     "a:step",    "c:step",    "z:step",    "b:frame",    "a:frame",
                          "c:frame",    "z:frame",   "b:step",    "a:step",    "c:step",     "z:step",
                          "b:frame",    "a:frame",   "c:frame",   "z:frame",   "b:disabled", "a:disabled",
                          "c:disabled", "b:removed", "a:removed", "c:removed"}));
}

TEST(Lifecycle, DuplicateRemovesItselfAndTheSurvivorOutlivesSceneLoads) {
    TempAssets assets({"Main Menu", "Level"});
    const char* scene = R"({"objects": [{"name": "Keeper", "components": [{"type": "Singleton", "id": ID}]},
                                         {"name": "Plain"}]})";
    // Puts the number in place of the two characters ID. The search is case-sensitive, so it
    // passes over the "id" key.
    auto with = [&](int id) {
        std::string s = scene;
        s.replace(s.find("ID"), 2, std::to_string(id));
        return s;
    };
    assets.write("Scenes/Main Menu.json", with(1));
    assets.write("Scenes/Level.json", with(2));
    World world(assets.root());
    ASSERT_TRUE(world.loadSceneNow("Main Menu"));
    // The load happens at the end of the next frame. The new Singleton asks for its removal during
    // that load, too late for the same frame, so the count is 2 after one frame and 1 after two.
    world.loadScene("Level");
    world.frame(0.02);

    // The duplicate is still there during the new scene's first frame, then goes.
    ASSERT_EQ(world.findAll<Singleton>().size(), 2u);
    world.frame(0.02);
    auto survivors = world.findAll<Singleton>();
    ASSERT_EQ(survivors.size(), 1u);
    EXPECT_EQ(survivors[0]->id, 1);
    EXPECT_TRUE(survivors[0]->object().survivesSceneLoads());
    ASSERT_NE(world.findByName("Plain"), nullptr);

    // Loads by index, here "Main Menu". Two frames are needed again: one to load, one for the
    // duplicate to go.
    world.loadScene(0);
    runFrames(world, 2, 0.02);
    ASSERT_EQ(world.findAll<Singleton>().size(), 1u);
    EXPECT_EQ(world.find<Singleton>()->id, 1);
}

TEST(Finding, SeesOnlyActiveObjectsInCreationOrder) {
    World world;
    Object& a = world.create("a");
    Object& b = world.create("b");
    Object& c = world.create("c");
    Object& grand = world.create("grand", &b);
    // Components are added in the order c, a, grand while the objects were made a, b, c, grand,
    // which tells the two orders apart.
    auto& rc = c.add<Recorder>();
    auto& ra = a.add<Recorder>();
    auto& rg = grand.add<Recorder>();
    // Hides "grand" as well, since it is a child of b, from both the component and the name
    // search.
    b.setActive(false);
    EXPECT_EQ(world.find<Recorder>(), &rc) << "the first made component, not the first object";
    EXPECT_EQ(world.findAll<Recorder>(), (std::vector<Recorder*>{&rc, &ra}));
    EXPECT_EQ(world.findByName("grand"), nullptr);
    b.setActive(true);
    EXPECT_EQ(world.findAll<Recorder>(), (std::vector<Recorder*>{&rc, &ra, &rg}));
    EXPECT_EQ(world.findByName("grand"), &grand);
    // A derived script type is found as its base too.
    auto& sp = world.create("d").add<Spawner>();
    EXPECT_EQ(world.findAll<Recorder>().back(), &sp);
    EXPECT_EQ(world.find<Spawner>(), &sp);
}

TEST(Removal, IsDeferredToTheEndOfTheDueFrameAndTakesChildren) {
    World world;
    events.clear();
    Object& parent = world.create("parent");
    Object& child = world.create("child", &parent);
    child.add<Recorder>("child");
    Ref<Object> parentRef(parent), childRef(child);
    world.frame(0.02);
    take();

    // Only the parent is named; the child goes with it, after running one more step and frame.
    world.remove(parent);
    EXPECT_TRUE(parentRef) << "still there until the frame ends";
    EXPECT_NE(world.findByName("child"), nullptr);
    world.frame(0.02);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(take(),
              (std::vector<std::string>{"child:step", "child:frame", "child:disabled", "child:removed"}));
    EXPECT_EQ(world.objects().size(), 0u);
}

TEST(Removal, DelayedRemovalWaitsForGameTime) {
    World world;
    Ref<Object> ref(world.create("x"));
    world.remove(*ref, 0.5);
    runFrames(world, 24, 0.02); // 0.48 s
    EXPECT_TRUE(ref);
    world.frame(0.02); // 0.50 s
    EXPECT_FALSE(ref);

    Ref<Object> slow(world.create("slow"));
    // At half speed a 0.02 s frame adds 0.01 s of game time. Nine frames give 0.09 s, and the two
    // after them 0.11 s, clear of any rounding at the 0.1 s limit.
    world.time().timeScale = 0.5f;
    world.remove(*slow, 0.1);
    runFrames(world, 9, 0.02); // 0.09 s of game time
    EXPECT_TRUE(slow);
    world.frame(0.02);
    world.frame(0.02);
    EXPECT_FALSE(slow);
}

TEST(Removal, WeakReferencesToComponentsReadNull) {
    World world;
    Object& o = world.create("x");
    Ref<Recorder> r(o.add<Recorder>());
    // A reference converted to the base type follows the same component, so both must read null
    // once it is gone.
    Ref<Script> asBase = r;
    world.remove(o);
    world.frame(0.02);
    EXPECT_EQ(r.get(), nullptr);
    EXPECT_EQ(asBase.get(), nullptr);
    EXPECT_FALSE(r);
}

TEST(Transform, WorldValuesFollowParents) {
    World world;
    Object& parent = world.create("p");
    parent.transform().setLocalPosition({10, 0, 0});
    parent.transform().setLocalRotation(90);
    parent.transform().setLocalScale({2, 2, 1});
    Object& child = world.create("c", &parent);
    child.transform().setLocalPosition({1, 0, 0});
    // Scale comes first, then rotation, then translation: local (1, 0) doubles to (2, 0), turns by
    // 90 degrees to (0, 2) and moves to (10, 2).
    Vec3 p = child.transform().position();
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
    EXPECT_NEAR(child.transform().rotation(), 90, 1e-5);

    // Takes a world position, so the local one has to be worked back through the parent: here (0,
    // 5), which scales to (0, 10), turns to (-10, 0) and lands on the origin.
    child.transform().setPosition({0, 0, 0});
    EXPECT_NEAR(child.transform().position().x, 0, 1e-5);
    // Reparenting with keepWorld leaves the object where it was.
    child.transform().setParent(nullptr);
    EXPECT_NEAR(child.transform().position().x, 0, 1e-5);
    // With no parent left, the doubled size has to come from the child's own scale.
    EXPECT_NEAR(child.transform().lossyScale().x, 2, 1e-5);
    // An empty path means the transform's own object. The lookup of "c" fails because the child
    // has just been detached.
    EXPECT_EQ(parent.transform().find(""), &parent);
    EXPECT_EQ(parent.transform().find("c"), nullptr);
}
