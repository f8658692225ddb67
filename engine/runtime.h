#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/http.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/routine.h"
#include "engine/settings.h"
#include "engine/time.h"
#include "engine/tweener.h"

namespace sw {

class Renderer;
class FrameDrawer;
struct PixelRect;

using SceneBuilder = std::function<void(Runtime&)>;
using DumpSection = std::function<std::string()>;  // a JSON value as text

// Everything process-wide: the scene tree, time, routines, tweens, saved data, services, and the
// game's singletons. A test makes a fresh Runtime and so starts from nothing.
class Runtime {
  public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The Runtime the game's class-level accessors read: the newest one alive.
    static Runtime& current();
    static Runtime* currentOrNull();

    // --- services (in-memory, silent or offline until the app plugs in real ones)
    Log& log() { return log_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Tweener& tweener() { return tweener_; }
    Files& files() { return files_; }
    Settings& settings() { return settings_; }
    PrefsStore& prefs() { return *prefs_; }
    void setPrefs(std::unique_ptr<PrefsStore> prefs) { prefs_ = std::move(prefs); }
    AudioDevice& audio() { return *audio_; }
    void setAudio(std::unique_ptr<AudioDevice> audio) { audio_ = std::move(audio); }
    HttpClient& http() { return *http_; }
    void setHttp(std::unique_ptr<HttpClient> http) { http_ = std::move(http); }
    // A platform service behind an engine interface (an ad network, a URL opener...): the app
    // provides the desktop one, a test a fake. Null until one is provided; a second replaces it.
    template <class T>
    void provideService(std::unique_ptr<T> service) {
        services_[std::type_index(typeid(T))] = std::shared_ptr<T>(std::move(service));
    }
    template <class T>
    T* service() const {
        auto found = services_.find(std::type_index(typeid(T)));
        return found == services_.end() ? nullptr : static_cast<T*>(found->second.get());
    }
    Renderer* renderer() { return renderer_; }
    // The renderer's output shape sets the canvas height (Renderer::canvasHeight) at once and
    // at the start of every frame.
    void setRenderer(Renderer* renderer);
    // How tall the screens' canvas is, in canvas units: 1280 unless the output is taller than
    // 9:16 (Canvas::heightFor). A change lays every object out again, active or not (Canvas,
    // Anchor) and asks for a redraw.
    float canvasHeight() const { return canvasHeight_; }
    void setCanvasHeight(float height);
    bool developmentBuild() const { return development_; }
    void setDevelopmentBuild(bool development) { development_ = development; }
    Color marginColor{0.09f, 0.11f, 0.2f, 1};
    // The margins' colour above the canvas (beside it they blend from marginColor to this).
    Color marginColorTop{0.09f, 0.11f, 0.2f, 1};

    // A game singleton or class-level state, made on first use and kept for the Runtime's life.
    template <class T>
    T& singleton() {
        auto& slot = singletons_[std::type_index(typeid(T))];
        if (!slot) {
            slot = std::make_shared<T>();
        }
        return *std::static_pointer_cast<T>(slot);
    }
    template <class T>
    bool hasSingleton() const {
        return singletons_.count(std::type_index(typeid(T))) > 0;
    }

    // --- scene tree
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    // A deep copy of an object with all its components and children, named "<name>(Clone)", under
    // the given parent (none: beside the original).
    GameObject& instantiate(const GameObject& original, GameObject* parent = nullptr);
    // The scene's roots, in order.
    const std::vector<std::unique_ptr<GameObject>>& roots() const;
    // The first active object of that exact name, depth first in sibling order.
    GameObject* find(std::string_view name) const;
    // Every active object of that name, in the same order.
    std::vector<GameObject*> findAll(std::string_view name) const;
    void visitActive(const std::function<void(GameObject&)>& visit) const;
    // Destroyed at the end of the frame; destroyNow destroys it and its children at once.
    void destroy(GameObject& object);
    void destroyNow(GameObject& object);
    // The object (moved to the root if need be) survives scene loads.
    void markPersistent(GameObject& object);
    // The rule of the game's service singletons, for their awake: the first component to claim
    // `slot` keeps it and its object survives scene loads; a later copy (its scene loaded again)
    // is switched off and goes with its object at the end of the frame. Answers whether
    // `component` holds the slot.
    template <class T>
    bool keepFirst(Weak<T>& slot, T& component) {
        if (slot && !slot.is(&component)) {
            component.gameObject().setActive(false);
            destroy(component.gameObject());
            return false;
        }
        slot = &component;
        markPersistent(component.gameObject());
        return true;
    }

    // --- scenes
    void registerScene(const std::string& name, SceneBuilder builder);
    bool hasScene(const std::string& name) const { return scenes_.count(name) > 0; }
    // Asks for a scene to replace the current one at the end of this frame. An unknown name logs
    // an error and loads nothing.
    void loadScene(const std::string& name);
    // Replaces the current scene now (start-up, tests).
    void loadSceneNow(const std::string& name);
    const std::string& sceneName() const { return sceneName_; }
    // While a scene is built, awake and enable wait until all of its objects exist.
    void holdLifecycle();
    void releaseLifecycle();

    // --- routines
    void startRoutine(Component& owner, Routine routine);
    void stopRoutines(const Component& owner);
    int routineCount() const;  // routines still running
    // Where waitUntil keeps its condition between making the wait and the routine suspending on it.
    std::uint64_t parkCondition(std::function<bool()> condition);
    std::function<bool()> takeCondition(std::uint64_t ticket);

    // --- input
    void pushPointer(PointerEvent event) {
        if (inputObserver.pointer) {
            inputObserver.pointer(event);
        }
        pointerQueue_.push_back(event);
    }
    void pushKey(std::string key) {
        if (inputObserver.key) {
            inputObserver.key(key);
        }
        keyQueue_.push_back(std::move(key));
    }
    // Sees every pointer event and key as it is queued, before the frame that takes it, and every
    // change of setApplicationPaused (the session recorder, app/recorder.h).
    struct InputObserver {
        std::function<void(const PointerEvent&)> pointer;
        std::function<void(const std::string&)> key;
        std::function<void(bool paused)> pause;
    } inputObserver;
    // While set, alive and active, keys go to this component alone: a full-screen overlay such as
    // an ad keeps Escape from also reaching the screen below it. None gives keys to every
    // component.
    void setKeyFocus(Component* component) { keyFocus_ = component; }
    Component* keyFocus() const { return keyFocus_.get(); }

    // --- the frame: input, updates, due routines, tweens, drawing, end-of-frame routines,
    // deferred destruction, a requested scene load, then the frame's saved-data writes.
    void runFrame(double realDelta);
    void draw();
    // Draw in every frame (a window) or only when asked, for a screenshot (--headless).
    void setDrawEveryFrame(bool draw) { drawEveryFrame_ = draw; }
    // With drawing in every frame: draw only the frames whose picture differs from the last one
    // drawn (sceneSignature), or after requestRedraw (a window uncovered or resized); a renderer
    // that keeps its picture redraws only the rectangles that changed (FrameDrawer).
    void setDrawOnlyWhenChanged(bool onlyWhenChanged) { drawOnlyWhenChanged_ = onlyWhenChanged; }
    void requestRedraw() { redrawRequested_ = true; }
    // Whether the last frame drew (and so has a picture to show), and how many frames drew.
    bool drewLastFrame() const { return drewLastFrame_; }
    long long framesDrawn() const { return framesDrawn_; }
    // The output rectangles the last drawn frame redrew (the whole output for a full frame).
    const std::vector<PixelRect>& lastDrawnAreas() const;
    // Real seconds from now until the next frame could change anything by itself: 0 while a tween
    // runs, a routine waits for a frame or a condition, an HTTP reply or input is awaited, a
    // scene load or destruction is pending, a component has yet to start, or the picture changed
    // after it was drawn (late in the frame: a scene load, an end-of-frame routine); the next due
    // timed routine otherwise; infinity when nothing is scheduled at all. Input can come at any
    // time and is not counted.
    double secondsUntilDue();
    // Disables every component (so saves made on disable happen) and writes saved data.
    void quit();
    bool quitRequested() const { return quitRequested_; }
    // The platform reports that the application went to the background or came back; every active
    // component hears it (onApplicationPause) and saved data is written. A repeat is ignored.
    void setApplicationPaused(bool paused);
    bool applicationPaused() const { return applicationPaused_; }
    void requestQuit() { quitRequested_ = true; }

    // --- dump: members that the game adds to the script runner's JSON line
    void addDumpSection(const std::string& name, DumpSection section) {
        dumpSections_[name] = std::move(section);
    }
    const std::map<std::string, DumpSection>& dumpSections() const { return dumpSections_; }

    // Used by GameObject to keep components' lifecycle in step.
    bool lifecycleHeld() const { return lifecycleHold_ > 0; }

  private:
    friend class GameObject;
    struct RunningRoutine {
        Weak<Component> owner;
        Routine routine;
        bool running = false;
        bool cancelled = false;
    };
    void resumeDue(bool endOfFrame);
    bool isDue(const RoutineWait& wait) const;
    void runUpdates();
    void destroyPending();
    void drawIfChanged();
    void performSceneLoad(const std::string& name);
    void dispatchInput();
    void collectComponents(GameObject& object, std::vector<Weak<Component>>& out) const;
    void updateLifecycle(Component& component);
    GameObject* cloneTree(const GameObject& original, GameObject& parent);

    Log log_;
    Time time_;
    Tweener tweener_;
    Files files_;
    Settings settings_;
    std::unique_ptr<PrefsStore> prefs_;
    std::unique_ptr<AudioDevice> audio_;
    std::unique_ptr<HttpClient> http_;
    std::map<std::type_index, std::shared_ptr<void>> services_;
    void layOutRoots();
    Renderer* renderer_ = nullptr;
    float canvasHeight_ = 1280;
    bool development_ = false;

    std::unique_ptr<GameObject> world_;  // the invisible parent of the scene's roots
    std::map<std::string, SceneBuilder> scenes_;
    std::string sceneName_;
    std::string pendingScene_;
    int lifecycleHold_ = 0;

    std::vector<std::unique_ptr<RunningRoutine>> routines_;
    std::map<std::uint64_t, std::function<bool()>> parkedConditions_;
    std::uint64_t nextConditionTicket_ = 1;
    std::vector<PointerEvent> pointerQueue_;
    std::vector<std::string> keyQueue_;
    PointerTracker pointer_;
    Weak<Component> keyFocus_;
    bool quitRequested_ = false;
    bool quitting_ = false;
    bool applicationPaused_ = false;

    std::map<std::type_index, std::shared_ptr<void>> singletons_;
    std::map<std::string, DumpSection> dumpSections_;
    Runtime* previous_ = nullptr;

    bool drawEveryFrame_ = false;
    bool drawOnlyWhenChanged_ = false;
    bool redrawRequested_ = true;
    bool drewLastFrame_ = false;
    long long framesDrawn_ = 0;
    std::unique_ptr<FrameDrawer> frames_;  // what the last drawn frame drew, and where
    std::vector<Weak<GameObject>> pendingDestroy_;

    friend GameObject* worldOf(const Runtime&);
};

// The invisible node above the scene's roots.
GameObject* worldOf(const Runtime& runtime);

}  // namespace sw
