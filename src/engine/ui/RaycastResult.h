#pragma once

#include <glm/vec2.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

namespace engine {

class BaseRaycaster;

// One object under a pointer.
struct RaycastResult {
    Ref<GameObject> gameObject;
    BaseRaycaster* module = nullptr;
    float distance = 0.0f;
    // Place in the event system's sorted list (0 is the top-most).
    int index = 0;
    // Draw order within its canvas (higher is drawn later, on top).
    int depth = 0;
    // Draw rank of its canvas among all canvases (higher is on top).
    int canvasRank = 0;
    int sortingOrder = 0;
    glm::vec2 screenPosition{0.0f};

    bool isValid() const { return module != nullptr && gameObject.Get() != nullptr; }
    void Clear() { *this = RaycastResult{}; }
};

} // namespace engine
