#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Object.h"

namespace engine {

class Collider;
struct Collision;
class ComponentType;
class GameObject;
class Task;
class TaskHandle;
class Transform;

namespace detail {
struct TaskRoot;
}

// The base of every component: behaviour attached to a game object, called
// by the engine through the hooks below.
//
// Hook order:
// - Awake once, when the component first finds its object active in a loaded
//   scene (at once when added to such an object), even when not enabled.
// - OnEnable each time it becomes enabled on an active object (right after
//   Awake the first time); OnDisable when it stops being so (disabled, its
//   object or a parent deactivated, or on its way to destruction).
// - Start once, before its first FixedUpdate/Update/LateUpdate, at the
//   beginning of the next frame phase after its first OnEnable.
// - Update and LateUpdate each frame, FixedUpdate each fixed step, while
//   enabled on an active object and started.
// - OnDestroy once when it is destroyed, if it was ever awoken.
// Tasks started with StartTask stop when the component is disabled or destroyed.
class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    // The component's name is its object's name.
    const std::string& name() const override;
    void SetName(std::string name) override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy of a loaded scene.
    bool isActiveAndEnabled() const;

    // The registered type of this component (name, fields, methods).
    const ComponentType& type() const { return *type_; }

    template <class T>
    T* AddComponent();
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;

    // Starts a task owned by this component; it runs at once up to its first
    // wait and is then resumed once a frame (after Update) until it ends.
    // Refused (an already finished handle) while the component is not
    // enabled on an active object.
    TaskHandle StartTask(Task task);
    void StopTask(const TaskHandle& handle);
    void StopAllTasks();
    // Number of this component's tasks still running.
    size_t RunningTaskCount() const;

    // Hooks (see above). Empty by default.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationQuit() {}
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    virtual void OnTriggerStay(Collider& other) { (void)other; }
    virtual void OnTriggerExit(Collider& other) { (void)other; }
    virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }
    virtual void OnCollisionStay(const Collision& collision) { (void)collision; }
    virtual void OnCollisionExit(const Collision& collision) { (void)collision; }

protected:
    Component();

private:
    friend class GameObject;
    friend class Transform;
    friend struct ComponentAccess;

    GameObject* gameObject_ = nullptr;
    const ComponentType* type_ = nullptr;
    std::vector<std::shared_ptr<detail::TaskRoot>> tasks_;
    int updateIndex_ = -1;       // slot in the engine's list of enabled components
    int pendingStartIndex_ = -1; // slot in the engine's list of components awaiting Start
    bool enabled_ = true;
    bool awake_ = false;
    bool enabledActive_ = false; // OnEnable called, OnDisable not yet
    bool started_ = false;
    bool destroyed_ = false;     // OnDestroy has run
    bool receivesHooks_ = true;  // false for Transform
};

} // namespace engine

// The template members above are defined with GameObject.
#include "engine/scene/GameObject.h"
