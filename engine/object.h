#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/types.h"
#include "engine/weak.h"

namespace sw {

class Runtime;
class GameObject;

// A piece of behaviour or data on an object. Lifecycle, in order: awake (the first time its object
// is active), onEnable, start (before its first update), update every frame, onDisable, onDestroy.
// Components are copied when a template is cloned, so they keep no pointers into their own object
// tree: they find things by name or through gameObject() when they need them.
class Component {
  public:
    Component() = default;
    Component(const Component&) = default;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual std::unique_ptr<Component> clone() const = 0;

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // A key press that reached the game ("escape", "enter").
    virtual void onKey(std::string_view /*key*/) {}
    // The application was sent to the background (true) or came back to the front (false). A
    // phone may end a backgrounded game without disabling anything: save here what must last.
    virtual void onApplicationPause(bool /*paused*/) {}

    GameObject& gameObject() const { return *object_; }
    Runtime& runtime() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    const Lifetime& lifetime() const { return lifetime_; }

  private:
    friend class GameObject;
    friend class Runtime;
    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableNotified_ = false;
    bool started_ = false;
    Lifetime lifetime_;
};

// Derive components from this to get clone() for free.
template <class Derived>
class ComponentOf : public Component {
  public:
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

struct Transform {
    Vec3 localPosition;
    float localRotation = 0;  // degrees about z, counter-clockwise
    Vec2 localScale{1, 1};
    Vec2 size{100, 100};  // the rectangle of a UI object, in its own units, centred on its position
};

// A node of the scene tree. World coordinates are canvas units, origin bottom-left, y up.
class GameObject {
  public:
    GameObject(Runtime& runtime, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    Runtime& runtime() const { return *runtime_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    std::string path() const;

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    // The parent object; none for a root of the scene.
    GameObject* parent() const;
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    GameObject* child(std::string_view name) const;           // a direct child, active or not
    GameObject* findDescendant(std::string_view name) const;  // depth first, active or not
    int siblingIndex() const;
    void setAsFirstSibling();
    void setAsLastSibling();
    // Puts these children first, in the order given, the others keeping their order after them:
    // what setAsFirstSibling on each, last to first, would do, in one pass over the children.
    void moveChildrenToFront(const std::vector<GameObject*>& first);
    // Moves the object under another parent (none: to the scene root), keeping its world position
    // unless told otherwise.
    void setParent(GameObject* parent, bool keepWorldPosition = true);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Vec3 localPosition() const { return transform_.localPosition; }
    void setLocalPosition(Vec3 position) { transform_.localPosition = position; }
    Vec2 size() const { return transform_.size; }
    void setSize(Vec2 size) { transform_.size = size; }
    float localRotation() const { return transform_.localRotation; }
    void setLocalRotation(float degrees) { transform_.localRotation = degrees; }
    Vec2 localScale() const { return transform_.localScale; }
    void setLocalScale(Vec2 scale) { transform_.localScale = scale; }

    Vec3 position() const;  // world
    void setPosition(Vec3 world);
    float worldRotation() const;
    Vec2 worldScale() const;
    Vec3 localToWorld(Vec3 local) const;
    Vec3 worldToLocal(Vec3 world) const;

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        attach(std::move(component));
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (const auto& component : components_) {
            if (auto* found = dynamic_cast<T*>(component.get())) {
                return found;
            }
        }
        return nullptr;
    }
    // This object first, then its descendants depth first; only active ones unless asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) {
            return nullptr;
        }
        if (T* found = getComponent<T>()) {
            return found;
        }
        for (const auto& child : children_) {
            if (T* found = child->getComponentInChildren<T>(includeInactive)) {
                return found;
            }
        }
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) {
            return;
        }
        for (const auto& component : components_) {
            if (auto* found = dynamic_cast<T*>(component.get())) {
                out.push_back(found);
            }
        }
        for (const auto& child : children_) {
            child->getComponentsInChildren<T>(out, includeInactive);
        }
    }
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* object = this; object != nullptr; object = object->parent()) {
            if (T* found = object->getComponent<T>()) {
                return found;
            }
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    void removeComponent(Component& component);

    bool persistent() const { return persistent_; }
    bool pendingDestroy() const { return pendingDestroy_; }

    const Lifetime& lifetime() const { return lifetime_; }

  private:
    friend class Runtime;
    friend class Component;
    void attach(std::unique_ptr<Component> component);
    void refreshLifecycle();
    void notifyDestroy();
    std::unique_ptr<GameObject> detach();

    Runtime* runtime_;
    std::string name_;
    bool active_ = true;
    bool persistent_ = false;
    bool pendingDestroy_ = false;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_;
    Lifetime lifetime_;
};

}  // namespace sw
