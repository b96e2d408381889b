#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Random.hpp"
#include "engine/core/Scheduler.hpp"
#include "engine/core/Script.hpp"
#include "engine/core/Time.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class Assets;
class LayerTable;
class SceneLibrary;

// An engine module that takes part in the frame loop (physics, drawing, sound...). Systems run in the
// order they were added; the World owns them.
class System {
public:
    virtual ~System() = default;
    // Frame step 1: read the platform's events.
    virtual void input() {}
    // Inside frame step 3, after the scripts' physics-step hooks: advance the simulation by dt seconds
    // and deliver its contacts.
    virtual void physicsStep(float dt) { (void)dt; }
    // Frame step 7: camera follow, animation, sound.
    virtual void lateFrame() {}
    // Frame step 8: draw the world, the canvases and the GUI pass (World::runGuiPass).
    virtual void draw() {}
    // After a scene was loaded and its objects created.
    virtual void sceneLoaded() {}
};

// Screen facts the drawing system keeps current; headless runs give the offscreen size.
struct Screen {
    int width = 1280;
    int height = 720;
    float dpi = 96;
    bool keepAwake = false;
};

// The running game: its objects, scenes, clock, routines and engine systems. Everything a script
// touches in the engine is reached from here (Component::world()).
//
// Frame order (World::frame): 1 input; 2 first-frame hooks; 3 physics steps (physics-step hooks, then
// the systems' step with its contacts); 4 first-frame hooks of scripts made during the steps;
// 5 every-frame hooks; 6 routines whose wait elapsed; 7 systems' late frame; 8 drawing; 9 end of frame:
// due removals, then a requested scene load. Within each step objects go in creation order, and the
// scripts of one object in the order they were attached (scene data order): part of the contract.
class World {
public:
    // assetsDir is the content folder (scenes, templates, art); empty for worlds built in code.
    explicit World(std::filesystem::path assetsDir = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- Objects -------------------------------------------------------------------------------
    // Makes a live, active object (a root when parent is null).
    Object& create(std::string name, Object* parent = nullptr);
    // Asks for an object's removal, with its children, at the end of the frame in which the delay (in
    // game seconds) has passed. Until then it is found and usable. Asking again keeps the earlier time.
    void remove(Object& object, double delaySeconds = 0);
    // Moves an object's root out of the scene into the set kept across scene loads.
    void surviveSceneLoads(Object& object);

    // The first active component of type T (or derived from it), in creation order.
    template <class T> T* find() const {
        T* best = nullptr;
        forEachOfType<T>([&](T* t) {
            if (!best || componentSerial(t) < componentSerial(best))
                best = t;
            return false;
        });
        return best;
    }
    // Every active component of type T, in creation order.
    template <class T> std::vector<T*> findAll() const {
        std::vector<T*> out;
        forEachOfType<T>([&](T* t) {
            out.push_back(t);
            return true;
        });
        if (multipleTypes<T>())
            std::stable_sort(out.begin(), out.end(),
                             [](T* a, T* b) { return componentSerial(a) < componentSerial(b); });
        return out;
    }
    // The rule of objects that must exist once: when an earlier active T that is not being removed
    // exists, removes self's object and returns true. The earliest copy stays (a scene that holds two
    // would otherwise lose both).
    template <class T> bool removeIfDuplicate(T& self) {
        for (T* other : findAll<T>()) {
            if (other->object().removalPending())
                continue;
            if (other == &self)
                return false;
            remove(self.object());
            return true;
        }
        return false;
    }
    // The first active object with this name, in creation order.
    Object* findByName(std::string_view name) const;
    // Every live object, in creation order (inactive ones included).
    const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }

    // ---- Scenes --------------------------------------------------------------------------------
    // Loads a scene of the build list at the end of this frame. Unknown names are logged and ignored.
    void loadScene(std::string_view name);
    void loadScene(int buildIndex);
    // Loads a scene at once (start-up and tests). False, with errors logged, when it is refused.
    bool loadSceneNow(std::string_view name);
    const std::string& sceneName() const { return sceneName_; }
    // The rectangle the last built scene's terrain rows cover (zero-sized when it has none); cameras
    // without bounds of their own keep their view inside it.
    const Rect& terrainBounds() const { return terrainBounds_; }
    void setTerrainBounds(Rect bounds) { terrainBounds_ = bounds; }
    int sceneIndex() const { return sceneIndex_; }
    SceneLibrary& scenes();
    Assets& assets();
    LayerTable& layers();
    const LayerTable& layers() const;
    const std::filesystem::path& assetsDir() const { return assetsDir_; }
    // Lays more content over the assets folder: its files are found first and the scenes of its
    // Scenes/build.json join the build list (after the game's). Problems are logged; false on any.
    bool addContent(const std::filesystem::path& folder);

    // ---- Time and the frame loop ----------------------------------------------------------------
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    // Runs one frame that took realSeconds of real time (clamped to maxFrameSeconds).
    void frame(double realSeconds);
    // The longest frame the clock accepts, so a stall cannot spiral into a burst of physics steps.
    static constexpr double maxFrameSeconds = 0.25;
    // Runs every script's GUI hook; called by the drawing system inside its GUI frame.
    void runGuiPass();
    // Runs every script's report hook into the summary.
    void collectReport(nlohmann::json& report);
    // Tells every started script that the game was paused (sent to the background) or resumed.
    void applicationPaused(bool paused);
    // Tells every started script that the game's window lost (false) or regained (true) the focus.
    void applicationFocus(bool focused);
    // Asks the program to end after this frame (a menu's quit button).
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // ---- Services and systems ------------------------------------------------------------------
    Random& random() { return random_; }
    Scheduler& scheduler() { return scheduler_; }
    Screen& screen() { return screen_; }

    // Adds an engine system; it takes part in every frame from now on.
    template <class S, class... Args> S& addSystem(Args&&... args) {
        auto system = std::make_unique<S>(std::forward<Args>(args)...);
        S& ref = *system;
        systems_.push_back(std::move(system));
        return ref;
    }
    // Services are engine objects reached by type (input, preference store, physics...); not owned.
    template <class T> void setService(T* service) { services_[std::type_index(typeid(T))] = service; }
    template <class T> T* service() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second);
    }

    // ---- Delivery of contacts (used by the physics system) -------------------------------------
    void sendTriggerEnter(Object& target, Collider& other);
    void sendTriggerExit(Object& target, Collider& other);
    void sendCollisionEnter(Object& target, const Collision& collision);
    void sendCollisionExit(Object& target, const Collision& collision);

    // ---- Building objects that are not live yet (scene and template loading) ---------------------
    // Makes an object that is not part of the world: no hooks run until goLive.
    std::unique_ptr<Object> makeDetached(std::string name);
    // Takes detached objects (every object of their trees, parents before children) into the world
    // in that order, then runs their created and enabled hooks (all of them findable first).
    void goLive(std::vector<std::unique_ptr<Object>> objects);

    // ---- Used by Object and Component ----------------------------------------------------------
    void componentAttached(Component& component);
    void activeChanged(Object& object);
    void enabledChanged(Component& component);

private:
    template <class T> bool multipleTypes() const { return matchingTypes(typeid(T), isA<T>).size() > 1; }
    template <class T> static bool isA(Component* c) { return dynamic_cast<T*>(c) != nullptr; }
    template <class T> static std::uint64_t componentSerial(T* t) {
        return static_cast<Component*>(t)->serial_;
    }
    template <class T, class F> void forEachOfType(F&& visit) const {
        for (const auto* list : matchingTypes(typeid(T), isA<T>))
            for (Component* c : *list)
                if (c && c->object_->activeInHierarchy() && c->object_->live())
                    if (!visit(static_cast<T*>(c)))
                        break;
    }
    using TypeList = std::vector<Component*>;
    // The per-type lists whose components are a T; cached per T.
    const std::vector<const TypeList*>& matchingTypes(std::type_index type,
                                                      bool (*matches)(Component*)) const;

    void runFirstFrameHooks();
    void runPhysicsSteps();
    template <class F> void forEachScript(F&& call);
    void purgeDead();
    void endOfFrame();
    void removeDue();
    void destroyTree(Object& root);
    void loadPendingScene();
    void activate(Object& object);
    void deactivate(Object& object);
    void componentRunning(Component& component, bool running);
    void unregister(Object& object);
    void compactLists();
    template <class F> void sendToScripts(Object& target, F&& call);

    std::filesystem::path assetsDir_;
    Time time_;
    Random random_;
    Scheduler scheduler_{*this};
    Screen screen_;
    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<Script*> scripts_;
    std::vector<Ref<Script>> pendingFirstFrame_;
    std::unordered_map<std::type_index, TypeList> byType_;
    mutable std::unordered_map<std::type_index, std::vector<const TypeList*>> matchCache_;
    std::vector<Ref<Object>> pendingRemovals_;
    std::vector<std::unique_ptr<System>> systems_;
    std::unordered_map<std::type_index, void*> services_;
    std::unique_ptr<SceneLibrary> scenes_;
    std::unique_ptr<Assets> assets_;
    std::unique_ptr<LayerTable> layers_;
    std::string sceneName_;
    Rect terrainBounds_;
    int sceneIndex_ = -1;
    std::string pendingScene_;
    double physicsAccumulator_ = 0;
    double frameGameSeconds_ = 0;
    std::uint64_t nextSerial_ = 1;
    bool inEndOfFrame_ = false;
    bool listsDirty_ = false;
    bool inPhysicsStep_ = false;
    bool quitRequested_ = false;
};

} // namespace engine
