/*
 * Runs the frame loop and carries objects from joining the world to being freed. goLive and
 * componentAttached register components in scripts_ and byType_, then run their created and
 * enabled hooks; frame advances the clock and calls scripts, routines and systems in a fixed
 * order. Removal has stages: remove notes a time, destroyTree runs the closing hooks and clears
 * live_, and purgeDead drops the list entries before it frees the memory. Hooks may create, switch
 * or remove objects at nearly any point, which is why flags are set before hooks run and many
 * loops go by index or over a copy.
 */
#include "engine/core/World.hpp"

#include "engine/core/Log.hpp"
#include "engine/scene/Assets.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/SceneLibrary.hpp"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

// At time scale 4 a 0.25 s frame brings 1 s of game time: 12 steps of 0.02 s use 0.24 s, and of
// the 0.76 s left only one step's worth is kept.
constexpr int maxStepsPerFrame = 12;

// Runs a hook; a failing hook is logged with its script and the frame goes on.
template <class F> void guarded(const Component& c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log::error(c.typeName(), " on \"", c.object().path(), "\": ", hook, " failed: ", e.what());
    }
}

// Lists a parent before its children, the order in which active flags must be refreshed.
void preorder(Object& root, std::vector<Object*>& out) {
    out.push_back(&root);
    for (Object* child : root.transform().children())
        preorder(*child, out);
}

} // namespace

World::World(std::filesystem::path assetsDir)
    : assetsDir_(std::move(assetsDir)), scenes_(std::make_unique<SceneLibrary>(*this, assetsDir_ / "Scenes")),
      assets_(std::make_unique<Assets>(*this, assetsDir_)), layers_(std::make_unique<LayerTable>()) {
    // A world without a content folder skips both files. Errors in them are logged and the world
    // is still built.
    if (!assetsDir_.empty()) {
        std::vector<std::string> errors;
        layers_->load(assetsDir_ / "Physics.json", errors);
        scenes_->loadBuildList(errors);
        for (auto& e : errors)
            log::error(e);
    }
}

bool World::addContent(const std::filesystem::path& folder) {
    std::vector<std::string> errors;
    assets_->addOverlay(folder);
    scenes_->addBuildList(folder / "Scenes" / "build.json", (folder / "Scenes" / "build.json").string(),
                          errors);
    for (auto& e : errors)
        log::error(e);
    return errors.empty();
}

World::~World() {
    // Removal hooks still see the systems, which go last.
    inEndOfFrame_ = true;
    // Roots are gathered before any is destroyed, because a removal hook may create objects and so
    // grow objects_.
    std::vector<Object*> roots;
    for (auto& o : objects_)
        if (!o->transform().parent())
            roots.push_back(o.get());
    for (Object* root : roots)
        destroyTree(*root);
    purgeDead();
    objects_.clear();
    systems_.clear();
}

SceneLibrary& World::scenes() {
    return *scenes_;
}
Assets& World::assets() {
    return *assets_;
}
LayerTable& World::layers() {
    return *layers_;
}
const LayerTable& World::layers() const {
    return *layers_;
}

// ---- Objects ---------------------------------------------------------------------------------------

Object& World::create(std::string name, Object* parent) {
    // The parent is set while the object is still detached, so goLive settles its active flag
    // under that parent before any hook runs.
    auto object = makeDetached(std::move(name));
    Object& ref = *object;
    if (parent)
        ref.transform().setParent(parent, false);
    std::vector<std::unique_ptr<Object>> batch;
    batch.push_back(std::move(object));
    goLive(std::move(batch));
    return ref;
}

std::unique_ptr<Object> World::makeDetached(std::string name) {
    return std::make_unique<Object>(*this, std::move(name));
}

// Works in three passes: register everything, settle the active flags, then run hooks. A created
// hook can therefore already find each object and component of the batch, even those whose own
// hooks come later.
void World::goLive(std::vector<std::unique_ptr<Object>> objects) {
    std::vector<Object*> batch;
    for (auto& owned : objects) {
        Object* o = owned.release();
        objects_.emplace_back(o);
        batch.push_back(o);
        o->live_ = true;
        // Objects and components draw from one counter, so serials also compare across component
        // types; find and findAll use this to restore creation order.
        o->serial_ = nextSerial_++;
        for (auto& c : o->components_) {
            c->serial_ = nextSerial_++;
            byType_[std::type_index(typeid(*c))].push_back(c.get());
            if (auto* s = dynamic_cast<Script*>(c.get()))
                scripts_.push_back(s);
        }
    }
    matchCache_.clear();
    // Parents come before children in the batch, so one pass settles every active flag.
    for (Object* o : batch)
        o->refreshActive();
    // Both conditions are tested when an object's turn comes, since hooks of an earlier one may
    // have switched it off.
    for (Object* o : batch)
        if (o->live_ && o->activeInHierarchy())
            activate(*o);
}

void World::componentAttached(Component& c) {
    c.serial_ = nextSerial_++;
    auto& list = byType_[std::type_index(typeid(c))];
    // matchingTypes leaves out a list with nothing in it to test, so cached results may lack this
    // one. Once a list has an entry, further components of the type need no reset.
    if (list.empty())
        matchCache_.clear();
    list.push_back(&c);
    if (auto* s = dynamic_cast<Script*>(&c))
        scripts_.push_back(s);
    // On an inactive object the created hook waits until activate runs.
    if (c.object_->activeInHierarchy()) {
        if (!c.created_) {
            c.created_ = true;
            guarded(c, "created", [&] { c.onCreated(); });
        }
        if (c.activeAndEnabled())
            componentRunning(c, true);
    }
}

// Goes by index because a created hook may attach components to this object. Those have had their
// hooks from componentAttached, and created_ and running_ keep them from running twice.
void World::activate(Object& object) {
    // Created hooks run for every component on first activation, enabled or not.
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (!c.created_) {
            c.created_ = true;
            guarded(c, "created", [&] { c.onCreated(); });
        }
        if (c.activeAndEnabled())
            componentRunning(c, true);
    }
}

void World::deactivate(Object& object) {
    for (auto& c : object.components_)
        componentRunning(*c, false);
}

// Compares the wanted state with running_, so repeated requests do nothing and enabled and
// disabled hooks alternate. A component whose removed hook has begun gets neither.
void World::componentRunning(Component& c, bool running) {
    if (running == c.running_ || c.removed_)
        return;
    // Set before the hook, so a hook that switches its own component is compared with the new
    // state.
    c.running_ = running;
    if (running) {
        guarded(c, "enabled", [&] { c.onEnabled(); });
        // A script switched on, off and on again before its first frame is queued twice;
        // runFirstFrameHooks skips the second entry because started_ is set by then.
        if (auto* s = dynamic_cast<Script*>(&c); s && !s->started_)
            pendingFirstFrame_.emplace_back(s);
    } else {
        guarded(c, "disabled", [&] { c.onDisabled(); });
    }
}

// Calls hooks only where the effective state flips: a child that was switched off itself stays
// inactive when its parent comes on, and gets none. Objects that are not live have their flags
// refreshed without hooks.
void World::activeChanged(Object& object) {
    std::vector<Object*> tree;
    preorder(object, tree);
    for (Object* o : tree) {
        bool was = o->activeInHierarchy_;
        o->refreshActive();
        if (!o->live_ || was == o->activeInHierarchy_)
            continue;
        if (o->activeInHierarchy_)
            activate(*o);
        else
            deactivate(*o);
    }
}

// On an inactive object the new flag has no effect yet; activate reads it when the object comes
// on.
void World::enabledChanged(Component& c) {
    if (!c.object_->live_ || !c.object_->activeInHierarchy())
        return;
    componentRunning(c, c.enabled_);
}

void World::remove(Object& object, double delaySeconds) {
    if (!object.live_)
        return;
    // A negative delay counts as 0, so the time is never before the current frame's.
    double at = time_.time + std::max(0.0, delaySeconds);
    // Removal asked while a scene is being set up waits for the end of that scene's first frame.
    std::uint64_t afterFrame = time_.frameCount + (inEndOfFrame_ ? 1 : 0);
    if (object.removalPending_) {
        object.removeAtTime_ = std::min(object.removeAtTime_, at);
        return;
    }
    object.removalPending_ = true;
    object.removeAtTime_ = at;
    // A request from a hook in frame 10 stores 10 and can be met when that frame ends; one made
    // while frame 10 is ending stores 11.
    object.removeAfterFrame_ = afterFrame;
    pendingRemovals_.emplace_back(&object);
}

void World::surviveSceneLoads(Object& object) {
    Object* root = &object;
    while (root->transform().parent())
        root = root->transform().parent();
    // The whole tree is marked, although loadSceneNow looks only at roots, so a child later
    // detached into a root of its own is kept too.
    std::vector<Object*> tree;
    preorder(*root, tree);
    for (Object* o : tree)
        o->persistent_ = true;
}

Object* World::findByName(std::string_view name) const {
    for (auto& o : objects_)
        if (o->live_ && o->activeInHierarchy() && o->name() == name)
            return o.get();
    return nullptr;
}

// Picks the lists in byType_ that hold a T and remembers the answer. One list holds components of
// one exact type, so testing its first entry settles it for the rest. The stored pointers stay
// good as byType_ grows, because an unordered_map does not move its elements.
const std::vector<const World::TypeList*>& World::matchingTypes(std::type_index type,
                                                                bool (*matches)(Component*)) const {
    auto it = matchCache_.find(type);
    if (it != matchCache_.end())
        return it->second;
    std::vector<const TypeList*> lists;
    for (auto& [t, list] : byType_) {
        if (t == type) {
            lists.insert(lists.begin(), &list);
            continue;
        }
        for (Component* c : list)
            if (c) {
                if (matches(c))
                    lists.push_back(&list);
                break;
            }
    }
    return matchCache_[type] = std::move(lists);
}

// ---- Frame loop ------------------------------------------------------------------------------------

void World::frame(double realSeconds) {
    // Both clocks use the clamped value: a 2 s stall moves unscaled time by 0.25 s, and game time
    // by 0.125 s at time scale 0.5.
    realSeconds = std::clamp(realSeconds, 0.0, maxFrameSeconds);
    time_.frameCount++;
    time_.unscaledDeltaTime = static_cast<float>(realSeconds);
    time_.unscaledTime += realSeconds;
    // The scale is read once here, so a hook that changes it affects the next frame. A negative
    // scale counts as 0.
    const double scaled = realSeconds * std::max(0.0f, time_.timeScale);
    const float frameDelta = static_cast<float>(scaled);
    time_.deltaTime = frameDelta;
    time_.time += scaled;
    frameGameSeconds_ = scaled;

    for (auto& s : systems_)
        s->input();
    runFirstFrameHooks();
    runPhysicsSteps();
    // The physics steps leave deltaTime at the fixed step, so the frame's own value is put back
    // for the hooks that follow.
    time_.deltaTime = frameDelta;
    runFirstFrameHooks();
    forEachScript([](Script& s) { guarded(s, "frame", [&] { s.onFrame(); }); });
    scheduler_.resumeDue();
    for (auto& s : systems_)
        s->lateFrame();
    for (auto& s : systems_)
        s->draw();
    endOfFrame();
}

// Goes by index because a first-frame hook may enable further scripts; these join the end of the
// list and are served in the same pass.
void World::runFirstFrameHooks() {
    for (std::size_t i = 0; i < pendingFirstFrame_.size(); ++i) {
        Script* s = pendingFirstFrame_[i].get();
        if (!s || s->started_ || !s->running_ || !s->activeAndEnabled())
            continue;
        // Set before the hook, so a script that switches itself off and on inside it is not queued
        // again.
        s->started_ = true;
        guarded(*s, "first frame", [&] { s->onFirstFrame(); });
    }
    // Skipped entries are dropped too: a script that was off is queued again by componentRunning
    // when it next comes on.
    pendingFirstFrame_.clear();
}

void World::runPhysicsSteps() {
    // A small tolerance lets frames of exactly one step's length give exactly one step each.
    physicsAccumulator_ += frameGameSeconds_;
    // With a step of 0.02 s and an empty accumulator, a 0.05 s frame takes two steps and leaves
    // 0.01 s, which gives a stepBlend of 0.5.
    const double step = time_.fixedDeltaTime;
    time_.stepsThisFrame = 0;
    while (physicsAccumulator_ + 1e-6 >= step && time_.stepsThisFrame < maxStepsPerFrame) {
        physicsAccumulator_ -= step;
        time_.stepsThisFrame++;
        time_.fixedTime += step;
        time_.deltaTime = time_.fixedDeltaTime;
        inPhysicsStep_ = true;
        forEachScript([](Script& s) { guarded(s, "physics step", [&] { s.onPhysicsStep(); }); });
        for (auto& sys : systems_)
            sys->physicsStep(time_.fixedDeltaTime);
        inPhysicsStep_ = false;
    }
    // A frame too long for the step budget drops the backlog instead of carrying it on.
    if (time_.stepsThisFrame == maxStepsPerFrame)
        physicsAccumulator_ = std::min(physicsAccumulator_, step);
    // The tolerance can let a step start slightly early and push the remainder just below zero.
    physicsAccumulator_ = std::max(0.0, physicsAccumulator_);
    time_.stepBlend = static_cast<float>(std::clamp(physicsAccumulator_ / step, 0.0, 1.0));
}

// Goes by index and reads the size anew each time, since a hook that attaches a script grows
// scripts_.
template <class F> void World::forEachScript(F&& call) {
    // Scripts made during the pass are not started yet and are skipped; removals wait for frame end.
    for (std::size_t i = 0; i < scripts_.size(); ++i) {
        Script* s = scripts_[i];
        if (s && s->started_ && s->running_ && s->activeAndEnabled())
            call(*s);
    }
}

void World::runGuiPass() {
    forEachScript([](Script& s) { guarded(s, "GUI pass", [&] { s.onGui(); }); });
}

// Unlike forEachScript, this also reaches scripts that are disabled or have not had their first
// frame.
void World::collectReport(nlohmann::json& report) {
    for (Script* s : scripts_)
        if (s && s->object_->live_)
            guarded(*s, "report", [&] { s->onReport(report); });
}

void World::applicationPaused(bool paused) {
    forEachScript(
        [paused](Script& s) { guarded(s, "application pause", [&] { s.onApplicationPause(paused); }); });
}

void World::applicationFocus(bool focused) {
    forEachScript(
        [focused](Script& s) { guarded(s, "application focus", [&] { s.onApplicationFocus(focused); }); });
}

// Since started_ is not asked for, a script can receive a contact before its first-frame hook.
template <class F> void World::sendToScripts(Object& target, F&& call) {
    // Contacts reach every created script of the object, enabled or not, so a handler can enable it.
    if (!target.live_ || !target.activeInHierarchy())
        return;
    for (std::size_t i = 0; i < target.components_.size(); ++i)
        if (auto* s = dynamic_cast<Script*>(target.components_[i].get()); s && s->created_ && !s->removed_)
            call(*s);
}

void World::sendTriggerEnter(Object& target, Collider& other) {
    sendToScripts(target, [&](Script& s) { guarded(s, "trigger enter", [&] { s.onTriggerEnter(other); }); });
}
void World::sendTriggerExit(Object& target, Collider& other) {
    sendToScripts(target, [&](Script& s) { guarded(s, "trigger exit", [&] { s.onTriggerExit(other); }); });
}
void World::sendCollisionEnter(Object& target, const Collision& collision) {
    sendToScripts(target,
                  [&](Script& s) { guarded(s, "collision enter", [&] { s.onCollisionEnter(collision); }); });
}
void World::sendCollisionExit(Object& target, const Collision& collision) {
    sendToScripts(target,
                  [&](Script& s) { guarded(s, "collision exit", [&] { s.onCollisionExit(collision); }); });
}

// ---- End of frame ----------------------------------------------------------------------------------

void World::endOfFrame() {
    // While this is set, remove puts new requests off to the next frame. Removals run before the
    // scene load, so objects due now get their hooks while the old scene still stands.
    inEndOfFrame_ = true;
    removeDue();
    if (!pendingScene_.empty())
        loadPendingScene();
    purgeDead();
    inEndOfFrame_ = false;
}

// Takes the due objects off pendingRemovals_ before any hook runs, because a hook may call remove
// and add to that list.
void World::removeDue() {
    // Frame times are summed in floating point, so a delay may be reached a hair short; this keeps
    // it from costing one more frame.
    constexpr double tolerance = 1e-7;
    std::vector<Object*> due;
    std::erase_if(pendingRemovals_, [&](const Ref<Object>& ref) {
        Object* o = ref.get();
        if (!o || !o->live_)
            return true;
        if (time_.frameCount < o->removeAfterFrame_ || time_.time + tolerance < o->removeAtTime_)
            return false;
        due.push_back(o);
        return true;
    });
    // When a parent and its child are both due, destroying the parent takes the child along, and
    // the live_ test then skips it.
    std::vector<Ref<Object>> refs(due.begin(), due.end());
    for (auto& ref : refs)
        if (Object* o = ref.get(); o && o->live_)
            destroyTree(*o);
    purgeDead();
}

// Disabled hooks run for the whole tree before the first removed hook, and both while the objects
// are still live and linked, so a hook can still reach its relatives. The memory stays until
// purgeDead.
void World::destroyTree(Object& root) {
    std::vector<Object*> tree;
    preorder(root, tree);
    for (Object* o : tree)
        for (auto& c : o->components_)
            componentRunning(*c, false);
    for (Object* o : tree)
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            // A component that never had its created hook gets no removed hook. The flag is set
            // first, so the hook runs only once even if it leads back here.
            if (c.created_ && !c.removed_) {
                c.removed_ = true;
                guarded(c, "removed", [&] { c.onRemoved(); });
            }
            // Routines end here and not only in the destructor, so their locals go while the tree
            // still exists.
            if (auto* s = dynamic_cast<Script*>(&c))
                s->stopAllRoutines();
        }
    // Hooks may have added children; they go too.
    tree.clear();
    preorder(root, tree);
    // The parent may outlive this tree, so its child list must not keep the pointer.
    if (Object* parent = root.transform().parent())
        std::erase(parent->transform().children_, &root);
    root.transform().parent_ = nullptr;
    for (Object* o : tree) {
        o->live_ = false;
        for (auto& c : o->components_)
            if (!c->removed_ && c->created_) {
                c->removed_ = true;
                guarded(*c, "removed", [&] { c->onRemoved(); });
            }
    }
    listsDirty_ = true;
}

void World::purgeDead() {
    if (!listsDirty_)
        return;
    // Must come before the objects are freed: the lists hold plain pointers, and the test for a
    // dead entry reads the component's object.
    compactLists();
    std::erase_if(objects_, [](const std::unique_ptr<Object>& o) { return !o->live_; });
}

void World::compactLists() {
    auto dead = [](const Component* c) { return !c || !c->object_->live_; };
    std::erase_if(scripts_, dead);
    // Emptied lists stay in byType_, since matchCache_ may still point to them.
    for (auto& [type, list] : byType_)
        std::erase_if(list, dead);
    listsDirty_ = false;
}

// ---- Scenes ----------------------------------------------------------------------------------------

void World::loadScene(std::string_view name) {
    // Only notes the name; the load happens at the end of the frame, and a later request in the
    // same frame replaces this one.
    if (scenes_->indexOf(name) < 0) {
        log::error("cannot load scene \"", name, "\": it is not in the build list (Scenes/build.json)");
        return;
    }
    pendingScene_ = std::string(name);
}

void World::loadScene(int buildIndex) {
    const auto& list = scenes_->buildList();
    // Numbers start at 0, so a list of 3 scenes accepts 0 to 2.
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
        log::error("cannot load scene number ", buildIndex, ": the build list has ", list.size(), " scenes");
        return;
    }
    pendingScene_ = list[static_cast<std::size_t>(buildIndex)];
}

void World::loadPendingScene() {
    // The request is cleared before loading, so a loadScene call from one of the new scene's hooks
    // is kept for the next frame's end.
    std::string name = std::exchange(pendingScene_, {});
    bool was = inEndOfFrame_;
    inEndOfFrame_ = true;
    loadSceneNow(name);
    inEndOfFrame_ = was;
}

bool World::loadSceneNow(std::string_view name) {
    std::vector<std::unique_ptr<Object>> roots;
    std::vector<std::string> errors;
    // The new scene is built in full, detached, before anything old is touched, so a refused scene
    // leaves the running one as it was.
    if (!scenes_->build(name, roots, errors)) {
        for (auto& e : errors)
            log::error(e);
        log::error("scene \"", name, "\" was refused; staying in \"", sceneName_, "\"");
        return false;
    }
    bool was = inEndOfFrame_;
    inEndOfFrame_ = true;
    // Only roots are gathered, since destroyTree takes their children along.
    std::vector<Ref<Object>> old;
    for (auto& o : objects_)
        if (!o->transform().parent() && !o->persistent_)
            old.emplace_back(o.get());
    for (auto& ref : old)
        if (Object* o = ref.get(); o && o->live_)
            destroyTree(*o);
    purgeDead();
    // Name and index change before goLive, so created hooks already read those of the new scene.
    sceneName_ = std::string(name);
    sceneIndex_ = scenes_->indexOf(name);
    // Time left over from the old scene must not count towards the new scene's first physics step.
    physicsAccumulator_ = 0;
    goLive(std::move(roots));
    for (auto& s : systems_)
        s->sceneLoaded();
    // Put back to the earlier value and not simply cleared, because endOfFrame may still be under
    // way around this call.
    inEndOfFrame_ = was;
    return true;
}

} // namespace engine
