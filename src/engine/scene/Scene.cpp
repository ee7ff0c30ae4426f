/*
 * Keeps a scene's roots in a vector where each object knows its slot, so removal usually just
 * clears that slot. The holes are squeezed out when the roots are next counted or listed.
 */
#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/scene/GameObject.h"

namespace engine {

size_t Scene::rootCount() const
{
    Compact();
    return roots_.size();
}

const std::vector<GameObject*>& Scene::GetRootGameObjects() const
{
    Compact();
    return roots_;
}

void Scene::AddRoot(GameObject* go)
{
    go->rootSlot_ = roots_.size();
    roots_.push_back(go);
}

void Scene::RemoveRoot(GameObject* go)
{
    if (go->rootSlot_ < roots_.size() && roots_[go->rootSlot_] == go) {
        roots_[go->rootSlot_] = nullptr;
        hasHoles_ = true;
        return;
    }
    // A slot that no longer matches falls back to a linear search; an unknown object is ignored.
    auto it = std::find(roots_.begin(), roots_.end(), go);
    if (it != roots_.end()) {
        *it = nullptr;
        hasHoles_ = true;
    }
}

void Scene::Compact() const
{
    if (!hasHoles_)
        return;
    // Erasing B from A, B, C moves C from slot 2 to 1, hence the Reindex.
    std::erase(roots_, nullptr);
    hasHoles_ = false;
    Reindex();
}

void Scene::Reindex() const
{
    for (size_t i = 0; i < roots_.size(); ++i)
        roots_[i]->rootSlot_ = i;
}

} // namespace engine
