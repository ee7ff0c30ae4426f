/*
 * Polls the input backend and turns what it finds into events for UI objects. Process is the main
 * path: the selected object gets its update event, then, if navigation events are on, a move, then
 * submit or cancel, each step only if nothing before it was used. Pointer events follow, from
 * touches if there are any and otherwise from the mouse. The repeat timing of moves and the last
 * mouse position carry over between calls.
 */
#include "engine/ui/StandaloneInputModule.h"

#include <cmath>

#include "engine/base/Mathf.h"
#include "engine/base/Time.h"
#include "engine/scene/InputBackend.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<StandaloneInputModule>("StandaloneInputModule"), true);
}

bool StandaloneInputModule::IsModuleSupported() const
{
    return forceModuleActive || input().mousePresent() || input().touchSupported();
}

bool StandaloneInputModule::ShouldActivateModule() const
{
    if (!PointerInputModule::ShouldActivateModule())
        return false;
    InputBackend& in = input();
    bool should = forceModuleActive;
    should = should || in.GetButtonDown(submitButton) || in.GetButtonDown(cancelButton);
    should = should || !Mathf::Approximately(in.GetAxisRaw(horizontalAxis), 0.0f);
    should = should || !Mathf::Approximately(in.GetAxisRaw(verticalAxis), 0.0f);
    // lastMousePosition_ dates from the last activation or completed Process, so a pointer that
    // has moved since then asks for activation.
    should = should || in.mousePosition() != lastMousePosition_ || in.GetMouseButtonDown(0);
    should = should || in.touchCount() > 0;
    return should;
}

void StandaloneInputModule::ActivateModule()
{
    PointerInputModule::ActivateModule();
    lastMousePosition_ = input().mousePosition();
    EventSystem* es = eventSystem();
    if (!es)
        return;
    // An existing selection is kept; the first selected object only fills in when there is none.
    GameObject* toSelect = es->currentSelectedGameObject();
    if (!toSelect)
        toSelect = es->firstSelectedGameObject();
    es->SetSelectedGameObject(toSelect, &GetBaseEventData());
}

void StandaloneInputModule::Process()
{
    EventSystem* es = eventSystem();
    if (!es || !es->isFocused())
        return;
    bool used = SendUpdateEventToSelectedObject();
    if (es->sendNavigationEvents()) {
        if (!used)
            used = SendMoveEventToSelectedObject();
        if (!used)
            SendSubmitEventToSelectedObject();
    }
    // Touches have to be processed first, because the result decides whether the mouse is handled
    // in this pass at all.
    if (!ProcessTouchEvents() && input().mousePresent())
        ProcessMouseEvent(0);
    lastMousePosition_ = input().mousePosition();
}

glm::vec2 StandaloneInputModule::GetRawMoveVector() const
{
    InputBackend& in = input();
    glm::vec2 move(in.GetAxisRaw(horizontalAxis), in.GetAxisRaw(verticalAxis));
    // The axis may still read low when its button goes down, so a press counts at full strength:
    // 0.2 becomes 1 and -0.2 becomes -1. While held, the raw reading is used.
    if (in.GetButtonDown(horizontalAxis)) {
        if (move.x < 0.0f)
            move.x = -1.0f;
        if (move.x > 0.0f)
            move.x = 1.0f;
    }
    if (in.GetButtonDown(verticalAxis)) {
        if (move.y < 0.0f)
            move.y = -1.0f;
        if (move.y > 0.0f)
            move.y = 1.0f;
    }
    return move;
}

bool StandaloneInputModule::SendMoveEventToSelectedObject()
{
    const float now = Time::UnscaledTime();
    const glm::vec2 move = GetRawMoveVector();
    if (Mathf::Approximately(move.x, 0.0f) && Mathf::Approximately(move.y, 0.0f)) {
        // Letting go resets the count, so the next hold begins with the long delay again.
        consecutiveMoveCount_ = 0;
        return false;
    }
    InputBackend& in = input();
    bool allowed = in.GetButtonDown(horizontalAxis) || in.GetButtonDown(verticalAxis);
    // Positive when the direction is within 90 degrees of the last one sent, so a slight drift
    // still counts as the same hold.
    const bool similar = glm::dot(move, lastMoveVector_) > 0.0f;
    if (!allowed) {
        // The count is 1 only after the first move of a hold, which selects repeatDelay. With the
        // defaults, a held button moves at 0 s, after 0.5 s, then about every 0.1 s. The floor on
        // the rate avoids a division by zero: a rate of 0 waits 1000 s.
        const float wait = similar && consecutiveMoveCount_ == 1 ? repeatDelay
                                                                 : 1.0f / std::max(inputActionsPerSecond, 1e-3f);
        allowed = now > prevActionTime_ + wait;
    }
    if (!allowed)
        return false;
    AxisEventData& data = GetAxisEventData(move.x, move.y, 0.6f);
    if (data.moveDir == MoveDirection::None) {
        consecutiveMoveCount_ = 0;
        return false;
    }
    EventSystem* es = eventSystem();
    ExecuteEvents::Execute<IMoveHandler>(es ? es->currentSelectedGameObject() : nullptr, data);
    consecutiveMoveCount_ = similar ? consecutiveMoveCount_ + 1 : 1;
    prevActionTime_ = now;
    lastMoveVector_ = move;
    return data.used();
}

bool StandaloneInputModule::SendSubmitEventToSelectedObject()
{
    EventSystem* es = eventSystem();
    GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    if (!selected)
        return false;
    BaseEventData& data = GetBaseEventData();
    if (!submitButton.empty() && input().GetButtonDown(submitButton))
        ExecuteEvents::Execute<ISubmitHandler>(selected, data);
    // The selection is read again because the submit handler may have changed it.
    if (!cancelButton.empty() && input().GetButtonDown(cancelButton))
        ExecuteEvents::Execute<ICancelHandler>(es->currentSelectedGameObject(), data);
    return data.used();
}

bool StandaloneInputModule::ProcessTouchEvents()
{
    InputBackend& in = input();
    const int count = in.touchCount();
    for (int i = 0; i < count; ++i) {
        const Touch touch = in.GetTouch(i);
        if (touch.type == Touch::Type::Indirect)
            continue;
        bool pressed = false, released = false;
        PointerEventData* data = GetTouchPointerEventData(touch, pressed, released);
        // A quick tap can be both pressed and released in one pass, so both are tested, the press
        // first.
        if (pressed)
            ProcessPress(*data, true);
        if (released)
            ProcessRelease(*data, true);
        if (!released) {
            ProcessMove(*data);
            ProcessDrag(*data);
        } else {
            // Comes last because the release handling still needs the data.
            RemovePointerData(data);
        }
    }
    return count > 0;
}

void StandaloneInputModule::ProcessMouseEvent(int mouseId)
{
    MouseState& mouse = GetMousePointerEventData(mouseId);
    ButtonState& left = mouse.left;
    ProcessMouseButton(left);
    // Movement and scrolling are handled once, from the left button's data, not once per button.
    ProcessMove(*left.data);
    ProcessMouseButton(mouse.right);
    ProcessMouseButton(mouse.middle);
    if (left.data->IsScrolling()) {
        GameObject* over = left.data->pointerCurrentRaycast.gameObject.Get();
        ExecuteEvents::ExecuteHierarchy<IScrollHandler>(over, *left.data);
    }
}

} // namespace engine
