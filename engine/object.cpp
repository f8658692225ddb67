/*
 * Keeps the scene tree: ownership and order of children, conversion between local and world space,
 * and the moments at which components hear of changes. Each node owns its children and components,
 * while parent_ is a plain back pointer that must change together with the children_ list holding
 * the node. World values are not stored but worked out on each call by walking up the parents, so
 * a changed transform needs no update pass. Changes to activity, enabling or parent end in
 * refreshLifecycle, which hands each component of the subtree to the runtime unless the runtime is
 * holding the lifecycle.
 */
#include "engine/object.h"

#include <unordered_map>

#include <algorithm>
#include <cmath>

#include "engine/runtime.h"

namespace sw {

namespace {
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
}

// Needs an attached component: object_ is still null in a component's constructor.
Runtime& Component::runtime() const {
    return object_->runtime();
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    // Before attach there is no object to refresh, so just the flag is kept.
    if (object_ != nullptr) {
        object_->refreshLifecycle();
    }
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_ != nullptr && object_->activeInHierarchy();
}

GameObject::GameObject(Runtime& runtime, std::string name)
    : runtime_(&runtime), name_(std::move(name)) {}

// Frees the components and the whole subtree through their owning pointers, but sends no onDisable
// or onDestroy from here; notifyDestroy does that and needs the tree still whole.
GameObject::~GameObject() = default;

std::string GameObject::path() const {
    std::string result = name_;
    for (const GameObject* object = parent(); object != nullptr; object = object->parent()) {
        result = object->name_ + "/" + result;
    }
    return result;
}

bool GameObject::activeInHierarchy() const {
    // Follows parent_ rather than parent(), so an inactive world node makes everything below it
    // inactive too.
    for (const GameObject* object = this; object != nullptr; object = object->parent_) {
        if (!object->active_) {
            return false;
        }
    }
    return true;
}

void GameObject::setActive(bool active) {
    if (active_ == active) {
        return;
    }
    active_ = active;
    refreshLifecycle();
}

GameObject* GameObject::parent() const {
    // A node with nothing above it counts as the world node, so its children report no parent and
    // path() starts at them.
    if (parent_ == nullptr || parent_->parent_ == nullptr) {
        return nullptr;  // the world node is nobody's parent as far as the game can see
    }
    return parent_;
}

GameObject* GameObject::child(std::string_view name) const {
    for (const auto& child : children_) {
        if (child->name_ == name) {
            return child.get();
        }
    }
    return nullptr;
}

// Each child is tested before its own subtree, and that subtree before the next child: with
// children A (holding X) and X, the X inside A is found.
GameObject* GameObject::findDescendant(std::string_view name) const {
    for (const auto& child : children_) {
        if (child->name_ == name) {
            return child.get();
        }
        if (GameObject* found = child->findDescendant(name)) {
            return found;
        }
    }
    return nullptr;
}

int GameObject::siblingIndex() const {
    if (parent_ == nullptr) {
        return 0;
    }
    const auto& siblings = parent_->children_;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

void GameObject::setAsFirstSibling() {
    if (parent_ == nullptr) {
        return;
    }
    auto& siblings = parent_->children_;
    auto self = std::find_if(siblings.begin(), siblings.end(),
                             [this](const auto& sibling) { return sibling.get() == this; });
    // Rotating keeps the others in order: a, b, c with c as self becomes c, a, b.
    std::rotate(siblings.begin(), self, self + 1);
}

void GameObject::moveChildrenToFront(const std::vector<GameObject*>& first) {
    std::unordered_map<const GameObject*, std::size_t> rank;
    rank.reserve(first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        // emplace ignores a repeated entry, so a child listed twice keeps its first place and the
        // later slot stays empty.
        rank.emplace(first[i], i);
    }
    // One slot per entry of first: children a, b, c, d with first = c, a give front = c, a and
    // rest = b, d.
    std::vector<std::unique_ptr<GameObject>> front(first.size());
    std::vector<std::unique_ptr<GameObject>> rest;
    rest.reserve(children_.size());
    for (auto& child : children_) {
        auto found = rank.find(child.get());
        if (found != rank.end() && !front[found->second]) {
            front[found->second] = std::move(child);
        } else {
            rest.push_back(std::move(child));
        }
    }
    children_.clear();
    for (auto& child : front) {
        if (child) {  // not a child of this object: nothing to move
            children_.push_back(std::move(child));
        }
    }
    for (auto& child : rest) {
        children_.push_back(std::move(child));
    }
}

void GameObject::setAsLastSibling() {
    if (parent_ == nullptr) {
        return;
    }
    auto& siblings = parent_->children_;
    auto self = std::find_if(siblings.begin(), siblings.end(),
                             [this](const auto& sibling) { return sibling.get() == this; });
    std::rotate(self, self + 1, siblings.end());
}

// Needs a parent. The caller must keep the returned pointer, since letting it go destroys the
// object with its subtree.
std::unique_ptr<GameObject> GameObject::detach() {
    auto& siblings = parent_->children_;
    auto self = std::find_if(siblings.begin(), siblings.end(),
                             [this](const auto& sibling) { return sibling.get() == this; });
    std::unique_ptr<GameObject> owned = std::move(*self);
    siblings.erase(self);
    parent_ = nullptr;
    return owned;
}

void GameObject::setParent(GameObject* newParent, bool keepWorldPosition) {
    GameObject* target = newParent != nullptr ? newParent : worldOf(*runtime_);
    // Nothing to do when already there; an object cannot be its own parent, and one without a
    // parent (the world node) stays put.
    if (target == parent_ || target == this || parent_ == nullptr) {
        return;
    }
    // World values are read before detach, while the old parents can still be walked.
    const Vec3 world = position();
    const float worldTurn = worldRotation();
    const Vec2 worldSize = worldScale();
    std::unique_ptr<GameObject> owned = detach();
    target->children_.push_back(std::move(owned));
    parent_ = target;
    if (keepWorldPosition) {
        // parent_ must already be the new one here, as setPosition converts through it. A world
        // turn of 90 under a parent turned 30 becomes a local 60; a world scale of 2 under a
        // parent scale of 4 becomes 0.5.
        setPosition(world);
        transform_.localRotation = worldTurn - (parent() ? parent()->worldRotation() : 0.0f);
        const Vec2 parentScale = parent() ? parent()->worldScale() : Vec2{1, 1};
        transform_.localScale = {parentScale.x != 0 ? worldSize.x / parentScale.x : worldSize.x,
                                 parentScale.y != 0 ? worldSize.y / parentScale.y : worldSize.y};
    }
    // The new ancestors may differ in activity from the old ones.
    refreshLifecycle();
}

// Scales, then turns, then shifts, level by level upwards. Local (1, 0) with scale 2, turn 90 and
// position (10, 5) gives (2, 0), then (0, 2), then (10, 7).
Vec3 GameObject::localToWorld(Vec3 local) const {
    const Transform& t = transform_;
    const float turn = t.localRotation * kDegreesToRadians;
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    const float x = local.x * t.localScale.x;
    const float y = local.y * t.localScale.y;
    Vec3 inParent{x * c - y * s + t.localPosition.x, x * s + y * c + t.localPosition.y,
                  local.z + t.localPosition.z};
    const GameObject* up = parent();
    return up != nullptr ? up->localToWorld(inParent) : inParent;
}

// Undoes localToWorld in reverse: the outermost parent first, and at each level shift, turn,
// scale. A zero scale cannot be undone, so that axis skips the division.
Vec3 GameObject::worldToLocal(Vec3 world) const {
    const GameObject* up = parent();
    const Vec3 inParent = up != nullptr ? up->worldToLocal(world) : world;
    const Transform& t = transform_;
    const float dx = inParent.x - t.localPosition.x;
    const float dy = inParent.y - t.localPosition.y;
    const float turn = -t.localRotation * kDegreesToRadians;
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    const float x = dx * c - dy * s;
    const float y = dx * s + dy * c;
    return {t.localScale.x != 0 ? x / t.localScale.x : x,
            t.localScale.y != 0 ? y / t.localScale.y : y, inParent.z - t.localPosition.z};
}

Vec3 GameObject::position() const {
    const GameObject* up = parent();
    // Goes through the parent's space, so the object's own turn and scale do not affect its
    // position.
    return up != nullptr ? up->localToWorld(transform_.localPosition) : transform_.localPosition;
}

void GameObject::setPosition(Vec3 world) {
    const GameObject* up = parent();
    transform_.localPosition = up != nullptr ? up->worldToLocal(world) : world;
}

// A plain sum in degrees, not wrapped: 270 under 180 gives 450.
float GameObject::worldRotation() const {
    float turn = 0;
    for (const GameObject* object = this; object != nullptr; object = object->parent()) {
        turn += object->transform_.localRotation;
    }
    return turn;
}

Vec2 GameObject::worldScale() const {
    Vec2 scale{1, 1};
    for (const GameObject* object = this; object != nullptr; object = object->parent()) {
        scale.x *= object->transform_.localScale.x;
        scale.y *= object->transform_.localScale.y;
    }
    return scale;
}

void GameObject::attach(std::unique_ptr<Component> component) {
    component->object_ = this;
    // A cloned component copies its source's flags; clearing them lets this one get its own awake,
    // onEnable and start.
    component->awoken_ = false;
    component->enableNotified_ = false;
    component->started_ = false;
    Component& added = *component;
    components_.push_back(std::move(component));
    if (!runtime_->lifecycleHeld()) {
        runtime_->updateLifecycle(added);
    }
}

void GameObject::removeComponent(Component& component) {
    auto found = std::find_if(components_.begin(), components_.end(),
                              [&](const auto& owned) { return owned.get() == &component; });
    if (found == components_.end()) {
        return;
    }
    // onDisable and onDestroy go just to a component that had the matching onEnable or awake.
    if (component.enableNotified_) {
        component.enableNotified_ = false;
        component.onDisable();
    }
    if (component.awoken_) {
        component.onDestroy();
    }
    // Routines must stop before the erase below frees the component they belong to.
    runtime_->stopRoutines(component);
    // The list may have changed in the callbacks.
    found = std::find_if(components_.begin(), components_.end(),
                         [&](const auto& owned) { return owned.get() == &component; });
    components_.erase(found);
}

void GameObject::refreshLifecycle() {
    if (runtime_->lifecycleHeld()) {
        return;
    }
    Weak<GameObject> self(this);
    // Loops by index, since callbacks may add components or children and so move the lists'
    // storage.
    for (std::size_t i = 0; i < components_.size() && self; ++i) {
        runtime_->updateLifecycle(*components_[i]);
    }
    for (std::size_t i = 0; self && i < children_.size(); ++i) {
        children_[i]->refreshLifecycle();
    }
}

// Children hear of the end before their parent's components do. Each flag is cleared before its
// callback, so a second pass over the same tree does not repeat the notice.
void GameObject::notifyDestroy() {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        children_[i]->notifyDestroy();
    }
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& component = *components_[i];
        if (component.enableNotified_) {
            component.enableNotified_ = false;
            component.onDisable();
        }
        if (component.awoken_) {
            component.awoken_ = false;
            component.onDestroy();
        }
        runtime_->stopRoutines(component);
    }
}

}  // namespace sw
