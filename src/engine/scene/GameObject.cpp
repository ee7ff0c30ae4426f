/*
 * Builds scene objects, switches them on and off, finds them by name and tears them down. The
 * effective active state is derived: RefreshActiveState works it out from the object's own flag,
 * its dying mark and its parent or scene, then passes a change on to components and children. Code
 * that links an object or flips its flag therefore refreshes it afterwards. Destruction has a
 * fixed order: mark the subtree as dying, deactivate it, run teardown, unlink it, free it. The
 * dying mark keeps Create and AddComponentOfType from adding to an object whose teardown has
 * begun.
 */
#include "engine/scene/GameObject.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/internal/Runtime.h"

namespace engine {

namespace {
// Depth first, parent before children, so the first match in that order wins. An inactive object
// ends its whole branch, even if a child carries the name.
GameObject* FindActive(const GameObject& go, std::string_view name)
{
    if (!go.activeInHierarchy())
        return nullptr;
    if (go.name() == name)
        return const_cast<GameObject*>(&go);
    const Transform* t = go.transform();
    for (size_t i = 0; i < t->childCount(); ++i) {
        if (GameObject* found = FindActive(*t->GetChild(i)->gameObject(), name))
            return found;
    }
    return nullptr;
}
} // namespace

GameObject::GameObject(std::string name, Scene* scene) : Object(std::move(name)), scene_(scene)
{
    // The Transform takes slot 0 without going through AddComponentOfType. Cloning relies on that
    // slot when it starts copying components at index 1.
    auto t = std::unique_ptr<Transform>(new Transform());
    ComponentAccess::Attach(*t, this, &ComponentRegistry::Of<Transform>());
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject()
{
    // Children first; they are already torn down (or never woke).
    auto children = transform_->children_;
    // The list is copied and emptied first, so the loop below does not walk a list that a child's
    // destruction could alter.
    transform_->children_.clear();
    for (Transform* child : children)
        delete child->gameObject();
    // Components in reverse order of addition, the Transform last.
    while (!components_.empty()) {
        // A component's destructor may still look up its siblings and fill the cache again.
        // Clearing before each pop keeps answers from outliving the component they point to.
        lookupCache_.clear();
        components_.pop_back();
    }
    lookupCache_.clear();
}

// A live parent decides the scene; without one the object becomes a root of the creation scene.
GameObject* GameObject::Create(std::string name, Transform* parent)
{
    if (parent && GameObjectAccess::dying(*parent->gameObject())) {
        Log::Error("GameObject::Create: the parent \"" + parent->name() + "\" is being destroyed; \"" + name +
                   "\" is made a root object");
        parent = nullptr;
    }
    Scene* scene = parent ? parent->gameObject()->scene_ : &SceneManager::CreationScene();
    auto* go = new GameObject(std::move(name), scene);
    if (parent)
        GameObjectAccess::AttachChild(*parent, *go->transform_);
    else
        scene->AddRoot(go);
    // Must follow the linking above, because the result depends on the parent, or for a root on
    // whether its scene is loaded.
    go->RefreshActiveState();
    return go;
}

// There is no refresh here, so the object keeps its initial inactive state and its components are
// not activated.
GameObject* GameObject::CreateTemplate(std::string name)
{
    Scene& templates = SceneAccess::TemplateScene();
    auto* go = new GameObject(std::move(name), &templates);
    templates.AddRoot(go);
    return go;
}

bool GameObject::isTemplate() const { return scene_ == &SceneAccess::TemplateScene(); }

// Changes the object's own flag. Under an inactive parent the flag is stored but the effective
// state stays false, so no hooks run until the parent becomes active.
void GameObject::SetActive(bool active)
{
    if (activeSelf_ == active)
        return;
    activeSelf_ = active;
    RefreshActiveState();
}

void GameObject::SetLayer(int layer)
{
    if (layer < 0 || layer >= LayerMask::LAYER_COUNT) {
        Log::Error("GameObject::SetLayer: layer " + std::to_string(layer) + " of \"" + name() +
                   "\" is outside 0..31");
        return;
    }
    // Reported for a real change only; setting the same layer again costs nothing.
    if (layer_ != layer)
        Transform::NoteChange();
    layer_ = layer;
}

Component* GameObject::AddComponent(std::string_view typeName)
{
    const ComponentType* type = ComponentRegistry::Find(typeName);
    if (!type) {
        Log::Error("AddComponent: no component type is registered as \"" + std::string(typeName) + "\"");
        return nullptr;
    }
    auto made = type->Create();
    if (!made) {
        Log::Error("AddComponent: the component type \"" + std::string(typeName) + "\" cannot be made by name");
        return nullptr;
    }
    return AddComponentOfType(*type, std::move(made));
}

// Takes ownership of the component. A dying object refuses it, and the component is freed on
// return.
Component* GameObject::AddComponentOfType(const ComponentType& type, std::unique_ptr<Component> made)
{
    if (dying_) {
        Log::Error("AddComponent: \"" + name() + "\" is being destroyed; no " + type.name() + " is added");
        return nullptr;
    }
    Component* c = made.get();
    ComponentAccess::Attach(*c, this, &type);
    components_.push_back(std::move(made));
    // The cache also remembers failed lookups, so a stored nullptr would hide the new component.
    // This comes before activation because hooks may look it up.
    lookupCache_.clear();
    if (activeInHierarchy_)
        ComponentAccess::Activate(*c);
    return c;
}

// Matches the exact registered type by descriptor address. The template version uses dynamic_cast
// instead, and so also finds derived types and interfaces.
Component* GameObject::GetComponent(const ComponentType& type) const
{
    for (const auto& c : components_) {
        if (&c->type() == &type && !ComponentAccess::destroyed(*c))
            return c.get();
    }
    return nullptr;
}

int GameObject::SendMessage(std::string_view method) const
{
    int calls = 0;
    // Indexing with a fresh size check tolerates methods that add components; the new ones are
    // appended and get the message too.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (ComponentAccess::destroyed(*c) || !c->type().HasMethod(method))
            continue;
        try {
            c->type().Invoke(method, *c);
        } catch (const std::exception& e) {
            Log::Error("SendMessage \"" + std::string(method) + "\" to " + c->type().name() + " on \"" + name() +
                       "\" failed: " + e.what());
        }
        // A method that threw a std::exception is logged and still counted, so the result is the
        // number of calls attempted.
        ++calls;
    }
    return calls;
}

// The active scene is searched before the persistent one. A name containing a slash is treated as
// a path, so an object with a slash in its own name is not found by that name.
GameObject* GameObject::Find(std::string_view nameOrPath)
{
    if (nameOrPath.empty())
        return nullptr;
    std::vector<Scene*> scenes{&SceneManager::ActiveScene(), &SceneManager::PersistentScene()};
    if (nameOrPath.find('/') != std::string_view::npos) {
        // For "a/b/c" the root name is "a" and "b/c" is resolved below it. If that fails, the
        // search goes on to the next root named "a".
        const size_t split = nameOrPath.find('/');
        std::string_view rootName = nameOrPath.substr(0, split);
        std::string_view rest = nameOrPath.substr(split + 1);
        for (Scene* s : scenes) {
            for (GameObject* root : s->GetRootGameObjects()) {
                if (root->name() != rootName || !root->activeInHierarchy())
                    continue;
                Transform* t = root->transform()->Find(rest);
                if (t && t->gameObject()->activeInHierarchy())
                    return t->gameObject();
            }
        }
        return nullptr;
    }
    for (Scene* s : scenes) {
        for (GameObject* root : s->GetRootGameObjects()) {
            if (GameObject* found = FindActive(*root, nameOrPath))
                return found;
        }
    }
    return nullptr;
}

// Brings the effective state in line with its inputs and stops at once if nothing changed, which
// also leaves the subtree alone.
void GameObject::RefreshActiveState()
{
    const Transform* parent = transform_->parent_;
    const bool parentActive = parent ? parent->gameObject()->activeInHierarchy_ : (scene_ && scene_->isLoaded());
    const bool should = activeSelf_ && !dying_ && parentActive;
    if (should == activeInHierarchy_)
        return;
    // Stored before the hooks run, so that they, and the children refreshed later, read the new
    // state.
    activeInHierarchy_ = should;
    if (should) {
        // A hook may flip the state back. If one calls SetActive(false), the nested refresh
        // deactivates the components and this loop stops instead of activating the rest.
        for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i)
            ComponentAccess::Activate(*components_[i]);
    } else {
        for (size_t i = 0; i < components_.size() && !activeInHierarchy_; ++i)
            ComponentAccess::Deactivate(*components_[i]);
    }
    if (transform_->children_.empty())
        return;
    // The hooks above and below may move children away or add new ones
    // (which refresh themselves as they arrive); each child still under this
    // object is refreshed once.
    const std::vector<Transform*> children = transform_->children_;
    for (Transform* child : children) {
        if (child->parent_ == transform_)
            child->gameObject()->RefreshActiveState();
    }
}

// Updates the scene pointers of the subtree; root lists and active states are left to the caller.
void GameObject::SetSceneRecursive(Scene* scene)
{
    scene_ = scene;
    for (Transform* child : transform_->children_)
        child->gameObject()->SetSceneRecursive(scene);
}

// Returns a separate list with the active scene's roots first, which sets the order in which
// FindObjectOfType looks.
std::vector<GameObject*> GameObject::LoadedRoots()
{
    std::vector<GameObject*> roots = SceneManager::ActiveScene().GetRootGameObjects();
    const auto& kept = SceneManager::PersistentScene().GetRootGameObjects();
    roots.insert(roots.end(), kept.begin(), kept.end());
    return roots;
}

size_t GameObject::ChildCountOf(const GameObject& go) { return go.transform_->children_.size(); }

// The index is not checked; Collect keeps it below ChildCountOf.
const GameObject* GameObject::ChildOf(const GameObject& go, size_t index)
{
    return go.transform_->children_[index]->gameObject();
}

const GameObject* GameObject::ParentOf(const GameObject& go)
{
    const Transform* p = go.transform_->parent_;
    return p ? p->gameObject() : nullptr;
}

// Links both directions but does not unlink the child from an earlier parent or root list, nor
// refresh its active state.
void GameObjectAccess::AttachChild(Transform& parent, Transform& child)
{
    child.parent_ = &parent;
    parent.children_.push_back(&child);
    child.MarkDirty();
}

namespace internal {

namespace {
// Marks the whole subtree before hooks run, so a hook on one object cannot add to another that is
// about to go.
void MarkDying(GameObject& go)
{
    GameObjectAccess::dying(go) = true;
    const Transform* t = go.transform();
    for (size_t i = 0; i < t->childCount(); ++i)
        MarkDying(*t->GetChild(i)->gameObject());
}

// An object's components are torn down before those of its children, while the whole tree still
// exists in memory.
void TeardownTree(GameObject& go)
{
    auto& comps = GameObjectAccess::components(go);
    for (size_t i = 0; i < comps.size(); ++i)
        ComponentAccess::Teardown(*comps[i]);
    const Transform* t = go.transform();
    for (size_t i = 0; i < t->childCount(); ++i)
        TeardownTree(*t->GetChild(i)->gameObject());
}
} // namespace

// A repeated call on a dying object, for example from one of its own hooks, does nothing. With
// detach false, the parent's child list or the scene's root list is left for the caller to handle.
void DestroyGameObjectNow(GameObject& go, bool detach)
{
    if (GameObjectAccess::dying(go))
        return;
    MarkDying(go);
    GameObjectAccess::RefreshActiveState(go); // OnDisable through the subtree
    TeardownTree(go);                         // OnDestroy through the subtree
    if (detach) {
        if (Transform* parent = go.transform()->parent())
            GameObjectAccess::DetachFromParent(*parent, *go.transform());
        else if (go.scene())
            SceneAccess::RemoveRoot(*go.scene(), &go);
    }
    delete &go;
}

// Destroys an object or a single component. A Transform is ignored, since its object cannot exist
// without it.
void DestroyNow(Object& object)
{
    if (auto* go = dynamic_cast<GameObject*>(&object)) {
        DestroyGameObjectNow(*go, true);
        return;
    }
    auto* c = dynamic_cast<Component*>(&object);
    if (!c || dynamic_cast<Transform*>(c))
        return;
    GameObject* owner = c->gameObject();
    if (GameObjectAccess::dying(*owner))
        return; // goes with its object
    ComponentAccess::Teardown(*c);
    // The position is looked up after teardown, because hooks may have changed the list.
    auto& comps = GameObjectAccess::components(*owner);
    for (size_t i = 0; i < comps.size(); ++i) {
        if (comps[i].get() == c) {
            // Ownership is moved out first, so the destructor runs when the list and the cache no
            // longer refer to the component.
            auto doomed = std::move(comps[i]);
            comps.erase(comps.begin() + static_cast<std::ptrdiff_t>(i));
            GameObjectAccess::ForgetLookups(*owner);
            doomed.reset();
            return;
        }
    }
}

} // namespace internal

} // namespace engine
