#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/Ref.h"
#include "engine/ui/BaseEventData.h"
#include "engine/ui/RaycastResult.h"

namespace engine {

// The record of one pointer (a finger or a mouse button) kept by an input
// module from frame to frame, and handed to the pointer event handlers.
// Objects are held by Ref: a destroyed object reads as nullptr.
class PointerEventData : public BaseEventData {
public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };
    enum class FramePressState { Pressed, Released, PressedAndReleased, NotChanged };

    using BaseEventData::BaseEventData;

    // The object the pointer is over (entered), and every object it has
    // entered (the entered object and its parents up to the common root).
    Ref<GameObject> pointerEnter;
    std::vector<Ref<GameObject>> hovered;
    // The object that took the press (its pointer-down or click handler),
    // the object the press hit, the object being dragged.
    Ref<GameObject> pointerPress;
    Ref<GameObject> lastPress;
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerDrag;

    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    int pointerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 delta{0.0f};
    glm::vec2 pressPosition{0.0f};
    glm::vec2 scrollDelta{0.0f};
    bool eligibleForClick = false;
    // Real time of the last press that counted for clicks.
    float clickTime = 0.0f;
    int clickCount = 0;
    bool useDragThreshold = true;
    bool dragging = false;
    InputButton button = InputButton::Left;

    // Sets the pressed object; the previous one becomes lastPress.
    void SetPointerPress(GameObject* object)
    {
        if (pointerPress.Get() != object)
            lastPress = pointerPress;
        pointerPress = object;
    }
    bool IsPointerMoving() const { return delta.x != 0.0f || delta.y != 0.0f; }
    bool IsScrolling() const { return scrollDelta.x != 0.0f || scrollDelta.y != 0.0f; }
    // For diagnostics.
    std::string ToString() const;
};

} // namespace engine
