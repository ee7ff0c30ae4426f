#pragma once

// Engine-internal state shared by the object model, the frame loop and the
// scene manager. Not for game code.

#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace engine {

struct ObjectAccess {
    static bool& destroyPending(Object& o) { return o.destroyPending_; }
    static const std::shared_ptr<detail::ObjectAnchor>& anchor(const Object& o) { return o.anchor_; }
};

struct ComponentAccess {
    static void Attach(Component& c, GameObject* go, const ComponentType* type)
    {
        c.gameObject_ = go;
        c.type_ = type;
    }
    static bool receivesHooks(const Component& c) { return c.receivesHooks_; }
    static void SetEnabledRaw(Component& c, bool enabled) { c.enabled_ = enabled; }
    static bool awake(const Component& c) { return c.awake_; }
    static bool started(const Component& c) { return c.started_; }
    static bool enabledActive(const Component& c) { return c.enabledActive_; }
    static bool destroyed(const Component& c) { return c.destroyed_; }
    static int& updateIndex(Component& c) { return c.updateIndex_; }
    static int& pendingStartIndex(Component& c) { return c.pendingStartIndex_; }
    static std::vector<std::shared_ptr<detail::TaskRoot>>& tasks(Component& c) { return c.tasks_; }

    // The object became active in the hierarchy (or the component was added
    // to an active object): Awake once, then OnEnable when enabled.
    static void Activate(Component& c);
    // The object stopped being active: OnDisable when enabled.
    static void Deactivate(Component& c);
    static void RunStart(Component& c);
    // OnDisable (if needed) then OnDestroy (if it ever woke).
    static void Teardown(Component& c);
};

struct GameObjectAccess {
    static std::vector<std::unique_ptr<Component>>& components(GameObject& go) { return go.components_; }
    static bool& dying(GameObject& go) { return go.dying_; }
    static void ForgetLookups(GameObject& go) { go.lookupCache_.clear(); }
    static void RefreshActiveState(GameObject& go) { go.RefreshActiveState(); }
    static void SetSceneRecursive(GameObject& go, Scene* s) { go.SetSceneRecursive(s); }
    static GameObject* New(std::string name, Scene* scene) { return new GameObject(std::move(name), scene); }
    static void SetActiveSelfRaw(GameObject& go, bool active) { go.activeSelf_ = active; }
    static void SetLayerRaw(GameObject& go, int layer)
    {
        go.layer_ = layer;
        Transform::NoteChange();
    }
    static void AttachChild(Transform& parent, Transform& child);
    static void DetachFromParent(Transform& parent, Transform& child);
    static Component* AddFromType(GameObject& go, const ComponentType& type, std::unique_ptr<Component> c)
    {
        return go.AddComponentOfType(type, std::move(c));
    }
    // Adds without running any hook (the object is not active yet).
    static Component* AddRaw(GameObject& go, const ComponentType& type, std::unique_ptr<Component> c)
    {
        Component* raw = c.get();
        ComponentAccess::Attach(*raw, &go, &type);
        go.components_.push_back(std::move(c));
        return raw;
    }
};

struct SceneAccess {
    static void AddRoot(Scene& s, GameObject* go) { s.AddRoot(go); }
    static void RemoveRoot(Scene& s, GameObject* go) { s.RemoveRoot(go); }
    // The root list itself (compacted); call Reindex after reordering it.
    static std::vector<GameObject*>& roots(Scene& s)
    {
        s.Compact();
        return s.roots_;
    }
    static void Reindex(Scene& s) { s.Reindex(); }
    static void SetLoaded(Scene& s, bool loaded) { s.loaded_ = loaded; }
    static std::unique_ptr<Scene> Make(std::string name, int buildIndex)
    {
        return std::unique_ptr<Scene>(new Scene(std::move(name), buildIndex));
    }
    // The never-loaded scene that holds templates.
    static Scene& TemplateScene();
};

namespace internal {

// Calls a component hook, logging instead of propagating an exception.
void SafeHook(Component& c, void (Component::*hook)(), const char* hookName);

// The enabled components the per-frame hooks run on.
void RegisterEnabled(Component& c);
void UnregisterEnabled(Component& c);
void QueueStart(Component& c);
void UnqueueStart(Component& c);
void RunPendingStarts();
void RunFixedUpdate();
void RunUpdate();
void RunLateUpdate();
// Every component that is enabled and active (for pause and quit notices).
std::vector<Component*> EnabledComponents();
size_t EnabledCount();

// Destroys an object now: OnDisable/OnDestroy of its subtree, then frees it.
void DestroyNow(Object& object);
// The same for a game object; without detach the caller has already taken
// it out of its parent or scene.
void DestroyGameObjectNow(GameObject& go, bool detach);
// Destroys every due object queued by Object::Destroy.
void ProcessDestroyQueue();
void ClearDestroyQueue();
bool HasDueDestroys();

// Called by the engine on Init/Shutdown.
void ResetObjectRuntime();

} // namespace internal
} // namespace engine
