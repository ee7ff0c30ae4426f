#pragma once

#include <string>
#include <vector>

namespace engine {

class GameObject;

// A scene: its root objects, its build index and name. Owned by the
// SceneManager. Objects of a scene that is not loaded (being built in the
// background, or the template store) are never active.
class Scene {
public:
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    // -1 for scenes outside the build list.
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    size_t rootCount() const;
    const std::vector<GameObject*>& GetRootGameObjects() const;

private:
    friend class SceneManager;
    friend class GameObject;
    friend class Transform;
    friend struct GameObjectAccess;
    friend struct SceneAccess;

    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}

    void AddRoot(GameObject* go);
    void RemoveRoot(GameObject* go);
    // Drops the slots of removed roots (removal only clears the slot, so
    // tearing down many roots stays linear).
    void Compact() const;
    void Reindex() const;

    std::string name_;
    int buildIndex_;
    bool loaded_ = false;
    mutable std::vector<GameObject*> roots_;
    mutable bool hasHoles_ = false;
};

} // namespace engine
