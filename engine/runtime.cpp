/*
 * Runs the game frame by frame over one tree of objects hanging from a hidden world node. runFrame
 * sets the order: input, component starts and updates, due routines, tweens, drawing, end-of-frame
 * routines, queued destruction, a requested scene load, saved data. Work that calls game code runs
 * on snapshots of weak handles or on queues moved out beforehand, so callbacks may create, destroy
 * or request things in the middle of a pass. Awake and enable are held back while a scene or a
 * copy is being built and are delivered together when the last hold is released.
 */
#include "engine/runtime.h"

#include <algorithm>
#include <limits>

#include "engine/render.h"

namespace sw {

namespace {
Runtime* currentRuntime = nullptr;  // the newest live Runtime; see Runtime::current
}

GameObject* worldOf(const Runtime& runtime) {
    return runtime.world_.get();
}

// Saving the current Runtime in previous_ lets Runtimes nest: a newer one takes over until its
// destructor hands the role back, so they must be destroyed in the reverse order of their making.
Runtime::Runtime()
    : prefs_(std::make_unique<MemoryPrefsStore>()),
      audio_(std::make_unique<SilentAudioDevice>("assets")),
      http_(std::make_unique<OfflineHttpClient>()),
      world_(std::make_unique<GameObject>(*this, "")),
      previous_(currentRuntime),
      frames_(std::make_unique<FrameDrawer>()) {
    currentRuntime = this;
    time_.startWallClockAt(systemWallClock());
}

// Teardown order matters. Routine frames go first because their locals may point into the tree;
// the tree goes before the singletons, which its components may still use while dying;
// currentRuntime is restored last so that current() answers with this Runtime throughout.
Runtime::~Runtime() {
    routines_.clear();
    parkedConditions_.clear();
    world_.reset();
    singletons_.clear();
    currentRuntime = previous_;
}

Runtime& Runtime::current() {
    if (currentRuntime == nullptr) {
        std::terminate();  // game code ran with no Runtime: a programming error
    }
    return *currentRuntime;
}

Runtime* Runtime::currentOrNull() {
    return currentRuntime;
}

// --- scene tree

GameObject& Runtime::createObject(std::string name, GameObject* parent) {
    GameObject* holder = parent != nullptr ? parent : world_.get();
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    object->parent_ = holder;
    GameObject& ref = *object;
    // Moving the unique_ptr leaves the object where it is, so ref stays valid, even when children_
    // later reallocates.
    holder->children_.push_back(std::move(object));
    return ref;
}

// Copies an object before its children and appends in order, so siblings keep their order. It
// fires lifecycle calls as it goes unless they are held, which is why instantiate takes a hold
// around it.
GameObject* Runtime::cloneTree(const GameObject& original, GameObject& parent) {
    GameObject& copy = createObject(original.name_, &parent);
    copy.active_ = original.active_;
    copy.transform_ = original.transform_;
    for (const auto& component : original.components_) {
        copy.attach(component->clone());
    }
    for (const auto& child : original.children_) {
        cloneTree(*child, copy);
    }
    return &copy;
}

GameObject& Runtime::instantiate(const GameObject& original, GameObject* parent) {
    GameObject* holder = parent != nullptr ? parent : original.parent_;
    if (holder == nullptr) {
        holder = world_.get();
    }
    // Without the hold a copied component could wake before its later siblings or its children
    // exist. The release also comes after the renaming, so awake already sees the "(Clone)" name;
    // only the top object gets that suffix.
    holdLifecycle();
    GameObject* copy = cloneTree(original, *holder);
    copy->name_ = original.name_ + "(Clone)";
    copy->persistent_ = false;
    releaseLifecycle();
    return *copy;
}

const std::vector<std::unique_ptr<GameObject>>& Runtime::roots() const {
    return world_->children_;
}

namespace {
// An inactive child is skipped together with everything below it, so a match is active all the way
// up to the starting object. The starting object itself is not tested, which keeps the world node
// out of the results.
GameObject* findActive(const GameObject& object, std::string_view name) {
    for (const auto& child : object.children()) {
        if (!child->activeSelf()) {
            continue;
        }
        if (child->name() == name) {
            return child.get();
        }
        if (GameObject* found = findActive(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Goes by index and reads the size again at each step, because visit may append children and
// reallocate the vector; those appended to a list still being walked are visited too. The visited
// object must survive the call, since its children are read next.
void visitTree(GameObject& object, const std::function<void(GameObject&)>& visit) {
    for (std::size_t i = 0; i < object.children().size(); ++i) {
        GameObject& child = *object.children()[i];
        if (child.activeSelf()) {
            visit(child);
            visitTree(child, visit);
        }
    }
}
}  // namespace

GameObject* Runtime::find(std::string_view name) const {
    return findActive(*world_, name);
}

std::vector<GameObject*> Runtime::findAll(std::string_view name) const {
    std::vector<GameObject*> found;
    visitActive([&](GameObject& object) {
        if (object.name() == name) {
            found.push_back(&object);
        }
    });
    return found;
}

namespace {
void layOutTree(GameObject& object, float height) {
    layOutForCanvasHeight(object, height);
    for (const auto& child : object.children()) {
        layOutTree(*child, height);
    }
}
}  // namespace

void Runtime::setRenderer(Renderer* renderer) {
    renderer_ = renderer;
    if (renderer_ != nullptr) {
        setCanvasHeight(renderer_->canvasHeight());
    }
}

void Runtime::setCanvasHeight(float height) {
    // Clamping comes before the comparison, so an output that keeps reporting an out-of-range
    // height counts as unchanged and does not lay out the whole tree in each frame.
    height = std::clamp(height, Canvas::referenceHeight, Canvas::tallestHeight);
    if (height == canvasHeight_) {
        return;
    }
    canvasHeight_ = height;
    for (const auto& root : world_->children_) {
        layOutTree(*root, height);
    }
    redrawRequested_ = true;
}

void Runtime::visitActive(const std::function<void(GameObject&)>& visit) const {
    visitTree(*world_, visit);
}

// Only queues the object: it stays in the tree and can still be found until destroyPending runs.
// The flag makes a second request a no-op, and the world node is refused.
void Runtime::destroy(GameObject& object) {
    if (&object == world_.get() || object.pendingDestroy_) {
        return;
    }
    object.pendingDestroy_ = true;
    pendingDestroy_.emplace_back(&object);
}

void Runtime::destroyNow(GameObject& object) {
    if (&object == world_.get() || object.parent_ == nullptr) {
        return;
    }
    // The object may be gone or already detached once notifyDestroy returns, so the weak handle is
    // asked again before detaching. The detached owner then goes out of scope and frees the
    // object.
    Weak<GameObject> target(&object);
    object.notifyDestroy();
    if (GameObject* alive = target.get(); alive != nullptr && alive->parent_ != nullptr) {
        std::unique_ptr<GameObject> owned = alive->detach();
    }
}

void Runtime::destroyPending() {
    // The list is moved out first, so a destroy requested during this pass joins a fresh list and
    // waits for the next one. If a parent and its child are both queued and the parent goes first,
    // the child's handle is simply empty.
    std::vector<Weak<GameObject>> pending = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto& object : pending) {
        if (GameObject* alive = object.get()) {
            destroyNow(*alive);
        }
    }
}

void Runtime::markPersistent(GameObject& object) {
    // performSceneLoad looks at the persistent flag of roots only, so on a nested object the flag
    // would not keep it alive.
    if (object.parent() != nullptr) {
        object.setParent(nullptr);
    }
    object.persistent_ = true;
}

// --- lifecycle

void Runtime::holdLifecycle() {
    ++lifecycleHold_;
}

void Runtime::releaseLifecycle() {
    // Holds nest, and only the outermost release refreshes the tree. An instantiate inside a scene
    // builder takes the count from 1 to 2 and back to 1, so nothing wakes until the scene's own
    // release brings it to 0. A release without a hold does nothing.
    if (lifecycleHold_ > 0 && --lifecycleHold_ == 0) {
        world_->refreshLifecycle();
    }
}

// Brings one component in step with its object: awake once, when the object is first active and
// even if the component is disabled, then onEnable or onDisable when the effective state changes.
// Each flag is set before its callback, so a nested call for the same component does not repeat
// it.
void Runtime::updateLifecycle(Component& component) {
    if (quitting_) {
        return;
    }
    Weak<Component> alive(&component);
    const bool objectActive = component.object_->activeInHierarchy();
    if (objectActive && !component.awoken_) {
        component.awoken_ = true;
        component.awake();
        if (!alive) {
            return;
        }
    }
    // Activity is read again rather than taken from objectActive, because awake may have switched
    // the object off, as keepFirst does for a second copy.
    const bool shouldBeEnabled = component.enabled_ && component.object_->activeInHierarchy();
    if (shouldBeEnabled && !component.enableNotified_) {
        component.enableNotified_ = true;
        component.onEnable();
    } else if (!shouldBeEnabled && component.enableNotified_) {
        component.enableNotified_ = false;
        component.onDisable();
        // Routines stop only when the object is inactive; disabling just the component leaves them
        // running.
        if (alive && !component.object_->activeInHierarchy()) {
            stopRoutines(component);
        }
    }
}

// Takes a snapshot in tree order, an object's components before those of its children, leaving out
// inactive subtrees. Callers must check each handle and its active state at the time of use, as
// earlier callbacks may have changed both.
void Runtime::collectComponents(GameObject& object, std::vector<Weak<Component>>& out) const {
    for (const auto& child : object.children_) {
        if (!child->active_) {
            continue;
        }
        for (const auto& component : child->components_) {
            out.emplace_back(component.get());
        }
        collectComponents(*child, out);
    }
}

// Two passes over one snapshot, so the starts of this frame are done before the first update.
// Components created meanwhile are not in the snapshot and wait for the next frame.
void Runtime::runUpdates() {
    std::vector<Weak<Component>> components;
    collectComponents(*world_, components);
    for (auto& weak : components) {
        Component* component = weak.get();
        if (component != nullptr && !component->started_ && component->awoken_ &&
            component->isActiveAndEnabled()) {
            component->started_ = true;
            component->start();
        }
    }
    for (auto& weak : components) {
        Component* component = weak.get();
        // The started_ check holds back a component that was enabled by another's start after its
        // own turn in the first pass; it starts in the next frame.
        if (component != nullptr && component->started_ && component->isActiveAndEnabled()) {
            component->update();
        }
    }
}

// --- scenes

void Runtime::registerScene(const std::string& name, SceneBuilder builder) {
    scenes_[name] = std::move(builder);
}

void Runtime::loadScene(const std::string& name) {
    if (!hasScene(name)) {
        log_.error("Scene \"" + name + "\" is not registered; nothing loaded");
        return;
    }
    // A later request in the same frame replaces this one.
    pendingScene_ = name;
}

void Runtime::loadSceneNow(const std::string& name) {
    if (!hasScene(name)) {
        log_.error("Scene \"" + name + "\" is not registered; nothing loaded");
        return;
    }
    performSceneLoad(name);
}

void Runtime::performSceneLoad(const std::string& name) {
    // The leaving roots are listed first because destroyNow removes entries from children_, which
    // would break a loop over it.
    std::vector<Weak<GameObject>> leaving;
    for (const auto& root : world_->children_) {
        if (!root->persistent_) {
            leaving.emplace_back(root.get());
        }
    }
    for (auto& object : leaving) {
        if (GameObject* alive = object.get()) {
            destroyNow(*alive);
        }
    }
    // Set before the builder runs, so the builder and the components that wake afterwards read the
    // new name.
    sceneName_ = name;
    SceneBuilder builder = scenes_.at(name);  // a copy: the builder may register scenes
    holdLifecycle();
    builder(*this);
    // Scenes are built for the 1280-unit canvas; a taller one moves what is anchored to its
    // edges before any component wakes and reads a place.
    for (const auto& root : world_->children_) {
        layOutTree(*root, canvasHeight_);
    }
    releaseLifecycle();
}

// --- routines

void Runtime::startRoutine(Component& owner, Routine routine) {
    // done() is also true for an empty Routine, so this covers both nothing to run and already
    // finished.
    if (routine.done()) {
        return;
    }
    if (!owner.object_->activeInHierarchy()) {
        log_.error("Routine not started: its object \"" + owner.gameObject().name() +
                   "\" is inactive");
        return;
    }
    // Must be set before the first resume, since the body may reach a co_await during it.
    routine.handle().promise().runtime = this;
    auto running = std::make_unique<RunningRoutine>();
    running->owner = Weak<Component>(&owner);
    running->routine = std::move(routine);
    // The entry lives on the heap, so this pointer holds even if the routine starts others and
    // routines_ reallocates.
    RunningRoutine* entry = running.get();
    routines_.push_back(std::move(running));
    // A coroutine must not be destroyed while it executes. With this flag up, stopRoutines only
    // marks the entry as cancelled, and the frame is destroyed below once resume has returned.
    entry->running = true;
    entry->routine.handle().resume();
    entry->running = false;
    if (entry->cancelled) {
        entry->routine.reset();
    }
}

// Tickets count up from 1, so an awaiter's default ticket of 0 matches nothing.
std::uint64_t Runtime::parkCondition(std::function<bool()> condition) {
    const std::uint64_t ticket = nextConditionTicket_++;
    parkedConditions_[ticket] = std::move(condition);
    return ticket;
}

// A ticket works once. An unknown or used one yields an empty function, which isDue treats as a
// condition already met.
std::function<bool()> Runtime::takeCondition(std::uint64_t ticket) {
    auto found = parkedConditions_.find(ticket);
    if (found == parkedConditions_.end()) {
        return {};
    }
    std::function<bool()> condition = std::move(found->second);
    parkedConditions_.erase(found);
    return condition;
}

int Runtime::routineCount() const {
    return static_cast<int>(std::count_if(
        routines_.begin(), routines_.end(),
        [](const auto& entry) { return !entry->cancelled && !entry->routine.done(); }));
}

// Leaves the entries in routines_, because resumeDue may be looping over them; its sweep removes
// them later.
void Runtime::stopRoutines(const Component& owner) {
    for (auto& entry : routines_) {
        if (entry->owner.is(&owner) && !entry->cancelled) {
            entry->cancelled = true;
            if (!entry->running) {
                entry->routine.reset();
            }
        }
    }
}

bool Runtime::isDue(const RoutineWait& wait) const {
    constexpr double kSlack = 1e-9;  // frame steps of 1/60 do not add up exactly
    switch (wait.kind) {
        case RoutineWait::Kind::GameSeconds:
            // With a wait until 1, a summed time of 0.9999999999 passes thanks to the slack
            // instead of costing another frame.
            return time_.gameTime() + kSlack >= wait.until;
        case RoutineWait::Kind::RealSeconds:
            return time_.realTime() + kSlack >= wait.until;
        case RoutineWait::Kind::NextFrame:
            return time_.frameCount() > wait.afterFrame;
        case RoutineWait::Kind::Condition:
            return !wait.condition || wait.condition();
        case RoutineWait::Kind::None:
            return true;
        case RoutineWait::Kind::EndOfFrame:
            // Not due in the ordinary phase; resumeDue tests for this kind itself in the
            // end-of-frame phase.
            return false;
    }
    return false;
}

void Runtime::resumeDue(bool endOfFramePhase) {
    // The count is fixed up front, so routines started during this pass, which have already run to
    // their first wait, are not resumed again in it.
    const std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
        RunningRoutine* entry = routines_[i].get();
        if (entry->cancelled || entry->routine.done()) {
            continue;
        }
        // Catches a routine whose owner has been destroyed; its frame is destroyed without being
        // resumed.
        if (!entry->owner) {
            entry->cancelled = true;
            entry->routine.reset();
            continue;
        }
        const RoutineWait& wait = entry->routine.handle().promise().wait;
        const bool due = endOfFramePhase ? wait.kind == RoutineWait::Kind::EndOfFrame : isDue(wait);
        if (!due) {
            continue;
        }
        entry->running = true;
        entry->routine.handle().resume();
        entry->running = false;
        if (entry->cancelled) {
            entry->routine.reset();
        }
    }
    // Sweeping after the loop keeps the indexes steady while routines run. An entry still
    // executing is kept.
    std::erase_if(routines_, [](const auto& entry) {
        return !entry->running && (entry->cancelled || entry->routine.done());
    });
}

// --- the frame

void Runtime::dispatchInput() {
    http_->poll();
    // Events pushed by a handler land in the emptied queue and are taken in the next frame; the
    // keys below work the same way.
    std::vector<PointerEvent> pointers = std::move(pointerQueue_);
    pointerQueue_.clear();
    for (const PointerEvent& event : pointers) {
        pointer_.handle(*this, event);
    }
    std::vector<std::string> keys = std::move(keyQueue_);
    keyQueue_.clear();
    for (const std::string& key : keys) {
        // Focus is looked up for each key, since the previous key may have closed the focused
        // component or moved the focus.
        if (Component* focus = keyFocus_.get(); focus && focus->isActiveAndEnabled()) {
            focus->onKey(key);
            continue;
        }
        std::vector<Weak<Component>> components;
        collectComponents(*world_, components);
        for (auto& weak : components) {
            if (Component* component = weak.get(); component && component->isActiveAndEnabled()) {
                component->onKey(key);
            }
        }
    }
}

void Runtime::runFrame(double realDelta) {
    if (renderer_ != nullptr) {
        setCanvasHeight(renderer_->canvasHeight());
    }
    layOutRoots();
    time_.beginFrame(realDelta);
    audio_->update(time_.realTime());
    dispatchInput();
    runUpdates();
    resumeDue(false);
    // Tweens step after updates and routines but before drawing, so this frame's picture shows the
    // values they set.
    tweener_.step(time_.deltaTime(), time_.unscaledDeltaTime());
    drewLastFrame_ = false;
    if (drawEveryFrame_) {
        drawIfChanged();
    }
    resumeDue(true);
    destroyPending();
    if (!pendingScene_.empty()) {
        // The request is cleared before loading, so a loadScene made while the new scene builds or
        // wakes survives for the next frame.
        std::string scene = std::move(pendingScene_);
        pendingScene_.clear();
        performSceneLoad(scene);
    }
    // Comes last so that writes made during destruction and the scene load are included.
    prefs_->flushPending();
}

void Runtime::layOutRoots() {
    // A root canvas made since (placed by its maker for 1280) takes the canvas's height.
    for (const auto& root : world_->children_) {
        // Only the roots themselves are laid out here; setCanvasHeight and scene loads take care
        // of whole trees.
        layOutForCanvasHeight(*root, canvasHeight_);
    }
}

void Runtime::draw() {
    layOutRoots();
    if (renderer_ != nullptr) {
        drawScene(*this, *renderer_);
        // The picture is now this one, whatever the last frame drew.
        frames_->forget();
    }
}

void Runtime::drawIfChanged() {
    layOutRoots();
    if (renderer_ == nullptr) {
        return;
    }
    // The last argument is true when a redraw was requested or unchanged frames are to be drawn
    // too. If nothing is drawn, a pending request stays set and the frame is not counted.
    if (!frames_->draw(*this, *renderer_, redrawRequested_ || !drawOnlyWhenChanged_)) {
        return;
    }
    redrawRequested_ = false;
    drewLastFrame_ = true;
    ++framesDrawn_;
}

const std::vector<PixelRect>& Runtime::lastDrawnAreas() const {
    return frames_->lastAreas();
}

double Runtime::secondsUntilDue() {
    if (tweener_.runningCount() > 0 || !pendingDestroy_.empty() || !pendingScene_.empty() ||
        !pointerQueue_.empty() || !keyQueue_.empty()) {
        return 0;
    }
    for (const auto& request : http_->sent()) {
        if (!request->done) {
            return 0;
        }
    }
    if (renderer_ != nullptr && drawOnlyWhenChanged_ &&
        (frames_->wantsFrame() || sceneSignature(*this) != frames_->signature())) {
        return 0;
    }
    std::vector<Weak<Component>> components;
    collectComponents(*world_, components);
    for (auto& weak : components) {
        if (const Component* component = weak.get();
            component != nullptr && !component->started_ && component->isActiveAndEnabled()) {
            return 0;
        }
    }
    double soonest = std::numeric_limits<double>::infinity();
    for (const auto& entry : routines_) {
        if (entry->cancelled || entry->routine.done()) {
            continue;
        }
        const RoutineWait& wait = entry->routine.handle().promise().wait;
        switch (wait.kind) {
            case RoutineWait::Kind::GameSeconds:
                // Game time runs at the time scale; stopped, it never gets there by itself.
                if (time_.timeScale() > 0) {
                    // Converts game seconds to real ones: with game time 8, a wait until 10 and a
                    // time scale of 0.5, the answer is 2 / 0.5 = 4 real seconds.
                    soonest =
                        std::min(soonest, (wait.until - time_.gameTime()) / time_.timeScale());
                }
                break;
            case RoutineWait::Kind::RealSeconds:
                soonest = std::min(soonest, wait.until - time_.realTime());
                break;
            case RoutineWait::Kind::NextFrame:
            case RoutineWait::Kind::Condition:
            case RoutineWait::Kind::EndOfFrame:
            case RoutineWait::Kind::None:
                return 0;
        }
    }
    // An overdue wait gives a negative difference, which becomes 0; infinity passes through
    // unchanged.
    return std::max(soonest, 0.0);
}

void Runtime::quit() {
    std::vector<Weak<Component>> components;
    collectComponents(*world_, components);
    for (auto& weak : components) {
        Component* component = weak.get();
        if (component != nullptr && component->enableNotified_) {
            // Cleared before the callback, so neither a nested lifecycle update nor a second quit
            // sends onDisable again.
            component->enableNotified_ = false;
            component->onDisable();
        }
    }
    // From here on updateLifecycle returns at once. It is set after the loop so that lifecycle
    // changes made by the onDisable handlers still take effect.
    quitting_ = true;
    prefs_->save();
}

void Runtime::setApplicationPaused(bool paused) {
    if (paused == applicationPaused_) {
        return;
    }
    // Stored before anyone is told, so a handler that asks applicationPaused() gets the new state.
    applicationPaused_ = paused;
    if (inputObserver.pause) {
        inputObserver.pause(paused);
    }
    std::vector<Weak<Component>> components;
    collectComponents(*world_, components);
    for (auto& weak : components) {
        if (Component* component = weak.get(); component && component->isActiveAndEnabled()) {
            component->onApplicationPause(paused);
        }
    }
    prefs_->save();
}

}  // namespace sw
