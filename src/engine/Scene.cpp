#include "engine/Scene.h"

#include <algorithm>

namespace engine {

void Scene::AddRoot(GameObject* go) { roots_.push_back(go); }

void Scene::RemoveRoot(GameObject* go)
{
    // Newest roots are removed most often; search from the back.
    for (size_t i = roots_.size(); i-- > 0;) {
        if (roots_[i] == go) {
            roots_.erase(roots_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

} // namespace engine
