#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Object.h"

namespace engine {

class Scene;
class Transform;

// A scene object: a name, an active flag, a layer (0..31), a tag, a
// Transform and any number of components. Create objects with
// GameObject::Create (they join the active scene, or the scene being built),
// templates with GameObject::CreateTemplate or Templates::Load; the engine
// owns every object and frees it when it is destroyed or its scene unloads.
class GameObject final : public Object {
public:
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    // An object outside every scene: never active, its hooks never run; a
    // template for Instantiate. Its children are templates too.
    static GameObject* CreateTemplate(std::string name);

    ~GameObject() override;

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    // True for objects outside every scene (templates).
    bool isTemplate() const;

    bool activeSelf() const { return activeSelf_; }
    // Active itself, every parent active, and in a loaded scene.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    int layer() const { return layer_; }
    // Layers outside 0..31 are refused with an error.
    void SetLayer(int layer);
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    template <class T>
    T* AddComponent();
    // By registered type name; nullptr (and an error) for an unknown name.
    Component* AddComponent(std::string_view typeName);

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // This object first, then its children depth first. Inactive objects
    // are searched only with includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // This object first, then each parent up to the root.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInParent(bool includeInactive = false) const;

    // Every component, the Transform first.
    size_t componentCount() const { return components_.size(); }
    Component* GetComponentAt(size_t index) const { return components_[index].get(); }
    Component* GetComponent(const ComponentType& type) const;

    // By-name message dispatch: every component of this object whose type
    // registered a parameterless method of that name runs it. Returns the
    // number of methods called.
    int SendMessage(std::string_view method) const;

    // The first active object of that name among the loaded scenes' roots and
    // their descendants; "a/b" paths start at a root object.
    static GameObject* Find(std::string_view nameOrPath);

    // Components of a type on the objects of the active scene and of the
    // objects kept across loads (active objects only unless asked).
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false);
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

private:
    friend class Transform;
    friend class Scene;
    friend struct GameObjectAccess;
    friend struct ComponentAccess;

    GameObject(std::string name, Scene* scene);

    Component* AddComponentOfType(const ComponentType& type, std::unique_ptr<Component> made);
    void RefreshActiveState();
    void SetSceneRecursive(Scene* scene);

    template <class T>
    static void Collect(const GameObject& go, bool includeInactive, std::vector<T*>& out, bool firstOnly);
    static size_t ChildCountOf(const GameObject& go);
    static const GameObject* ChildOf(const GameObject& go, size_t index);
    static const GameObject* ParentOf(const GameObject& go);
    static std::vector<GameObject*> LoadedRoots();

    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    // GetComponent<T>'s answers by type (nullptr included), so that lookups
    // on hot paths (probes, contacts) skip the casts; forgotten whenever a
    // component is added or destroyed.
    static constexpr size_t LOOKUP_CACHE_SIZE = 12;
    mutable std::vector<std::pair<const std::type_info*, void*>> lookupCache_;
    std::string tag_ = "Untagged";
    size_t rootSlot_ = 0; // position among the scene's roots (a hint)
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool dying_ = false; // being torn down: never active again
};

} // namespace engine

#include "engine/scene/Transform.h"

namespace engine {

template <class T>
T* GameObject::AddComponent()
{
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    static_assert(!std::is_same_v<T, Transform>, "every object already has its Transform");
    return static_cast<T*>(AddComponentOfType(ComponentRegistry::Of<T>(), std::make_unique<T>()));
}

template <class T>
T* GameObject::GetComponent() const
{
    const std::type_info* key = &typeid(T);
    for (const auto& [type, found] : lookupCache_) {
        if (type == key)
            return static_cast<T*>(found);
    }
    T* result = nullptr;
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) {
            result = t;
            break;
        }
    }
    if (lookupCache_.size() >= LOOKUP_CACHE_SIZE)
        lookupCache_.erase(lookupCache_.begin());
    lookupCache_.emplace_back(key, result);
    return result;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const
{
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_)
            out.push_back(t);
    }
    return out;
}

template <class T>
void GameObject::Collect(const GameObject& go, bool includeInactive, std::vector<T*>& out, bool firstOnly)
{
    if (!includeInactive && !go.activeInHierarchy_)
        return;
    for (const auto& c : go.components_) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) {
            out.push_back(t);
            if (firstOnly)
                return;
        }
    }
    const size_t children = ChildCountOf(go);
    for (size_t i = 0; i < children; ++i) {
        Collect<T>(*ChildOf(go, i), includeInactive, out, firstOnly);
        if (firstOnly && !out.empty())
            return;
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const
{
    std::vector<T*> out;
    Collect<T>(*this, includeInactive, out, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const
{
    std::vector<T*> out;
    Collect<T>(*this, includeInactive, out, false);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const
{
    for (const GameObject* go = this; go; go = ParentOf(*go)) {
        if (!includeInactive && !go->activeInHierarchy_)
            continue;
        if (T* found = go->GetComponent<T>())
            return found;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInParent(bool includeInactive) const
{
    std::vector<T*> out;
    for (const GameObject* go = this; go; go = ParentOf(*go)) {
        if (!includeInactive && !go->activeInHierarchy_)
            continue;
        auto some = go->GetComponents<T>();
        out.insert(out.end(), some.begin(), some.end());
    }
    return out;
}

template <class T>
T* GameObject::FindObjectOfType(bool includeInactive)
{
    for (GameObject* root : LoadedRoots()) {
        if (T* found = root->GetComponentInChildren<T>(includeInactive))
            return found;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::FindObjectsOfType(bool includeInactive)
{
    std::vector<T*> out;
    for (GameObject* root : LoadedRoots())
        Collect<T>(*root, includeInactive, out, false);
    return out;
}

template <class T>
T* Component::AddComponent()
{
    return gameObject_->AddComponent<T>();
}

template <class T>
T* Component::GetComponent() const
{
    return gameObject_->GetComponent<T>();
}

template <class T>
std::vector<T*> Component::GetComponents() const
{
    return gameObject_->GetComponents<T>();
}

template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const
{
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}

template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const
{
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}

template <class T>
T* Component::GetComponentInParent(bool includeInactive) const
{
    return gameObject_->GetComponentInParent<T>(includeInactive);
}

} // namespace engine
