/*
 * Drives the UI from touches, the mouse and navigation input, with Process as the per-frame entry.
 * The selected object first gets an update event; if it does not use that, a move is tried, and
 * then submit or cancel. Pointers come last, with the mouse handled only when there are no
 * touches. GetRawMoveVector merges all direction sources into one vector, and
 * SendMoveEventToSelectedObject limits its rate using the time, direction and count kept from
 * earlier moves.
 */
#include "ui/ZindleStandaloneInputModule.h"

#include <cmath>
#include <limits>

#include "engine/base/Mathf.h"
#include "engine/base/Time.h"
#include "engine/scene/InputBackend.h"
#include "engine/scene/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"

namespace korvan {

namespace {
constexpr int UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3;
}

void ZindleStandaloneInputModule::RegisterFields(engine::ComponentFields<ZindleStandaloneInputModule>& f)
{
    // The second axis pair, the inversions, the key codes and the dead zone are not registered
    // here, so they keep their defaults until code sets them.
    f.Field("horizontalAxis", &ZindleStandaloneInputModule::horizontalAxis);
    f.Field("verticalAxis", &ZindleStandaloneInputModule::verticalAxis);
    f.Field("submitButton", &ZindleStandaloneInputModule::submitButton);
    f.Field("cancelButton", &ZindleStandaloneInputModule::cancelButton);
    f.Field("inputActionsPerSecond", &ZindleStandaloneInputModule::inputActionsPerSecond);
    f.Field("repeatDelay", &ZindleStandaloneInputModule::repeatDelay);
    f.Field("forceModuleActive", &ZindleStandaloneInputModule::forceModuleActive);
}

bool ZindleStandaloneInputModule::ShouldIgnoreEventsOnNoFocus()
{
#if defined(__ANDROID__)
    return false;
#else
    return true;
#endif
}

void ZindleStandaloneInputModule::Start()
{
    if (engine::EventSystem* es = eventSystem()) {
        int t = es->pixelDragThreshold();
        float dpi = engine::Screen::dpi();
        // Keeps the drag threshold at a similar physical size on dense screens: 10 pixels at 320
        // dpi become 20. At 96 dpi the result would be 6, and a reported dpi of 0 gives 0, so the
        // larger value below keeps 10. The scaled value is written back to the event system, so
        // running this twice would scale it twice.
        int scaled = static_cast<int>(std::trunc(dpi / dragThresholdScaleDpi * static_cast<float>(t)));
        es->SetPixelDragThreshold(std::max(t, scaled));
    }
}

bool ZindleStandaloneInputModule::IsModuleSupported() const
{
    return forceModuleActive || input().mousePresent() || input().touchSupported();
}

float ZindleStandaloneInputModule::ReadAxis(const std::string& name) const
{
    // An empty name marks an unused axis, which lets the second pair stay unset without affecting
    // the sum.
    return name.empty() ? 0.0f : input().GetAxisRaw(name);
}

bool ZindleStandaloneInputModule::ShouldActivateModule() const
{
    if (!PointerInputModule::ShouldActivateModule())
        return false;
    if (forceModuleActive)
        return true;
    // These are the raw axis values, before inversion, direction functions or the dead zone.
    for (const std::string* name : {&horizontalAxis, &verticalAxis, &horizontalAxis2, &verticalAxis2}) {
        if (!engine::Mathf::Approximately(ReadAxis(*name), 0.0f))
            return true;
    }
    return false;
}

void ZindleStandaloneInputModule::ActivateModule()
{
    engine::EventSystem* es = eventSystem();
    if (es && !es->isFocused() && ShouldIgnoreEventsOnNoFocus())
        return;
    PointerInputModule::ActivateModule();
    if (!es)
        return;
    engine::GameObject* toSelect = es->currentSelectedGameObject();
    // An existing selection is kept; the first-selected object is only a fallback.
    if (!toSelect)
        toSelect = es->firstSelectedGameObject();
    es->SetSelectedGameObject(toSelect, &GetBaseEventData());
}

void ZindleStandaloneInputModule::DeactivateModule()
{
    PointerInputModule::DeactivateModule();
    ClearSelection();
}

void ZindleStandaloneInputModule::DisableMouse()
{
    // The flag keeps Process from handling the mouse, which would otherwise bring back on a later
    // frame the records dropped here.
    bMouseDisabled_ = true;
    DeselectMouse();
}

void ZindleStandaloneInputModule::DeselectMouse()
{
    // The mouse records exit what they entered and are dropped; touch
    // records go when their finger lifts. The selection is left alone.
    for (int id : {kMouseLeftId, kMouseRightId, kMouseMiddleId}) {
        if (engine::PointerEventData* data = GetLastPointerEventData(id)) {
            // The exit must come before the removal, because it is the record that knows what was
            // entered.
            HandlePointerExitAndEnter(*data, nullptr);
            RemovePointerData(data);
        }
    }
    focused_ = nullptr;
}

void ZindleStandaloneInputModule::HighlightSelected()
{
    engine::EventSystem* es = eventSystem();
    if (engine::GameObject* selected = es ? es->currentSelectedGameObject() : nullptr)
        engine::ExecuteEvents::Execute<engine::ISelectHandler>(selected, GetBaseEventData());
}

glm::vec2 ZindleStandaloneInputModule::GetRawMoveVector() const
{
    // The order matters: a direction function receives the already inverted y, and its result
    // still has to pass the dead zone.
    glm::vec2 p1(ReadAxis(horizontalAxis), ReadAxis(verticalAxis));
    if (verticalAxisInvert)
        p1.y = -p1.y;
    if (axis1Logic)
        p1 = axis1Logic(p1);
    glm::vec2 p2(ReadAxis(horizontalAxis2), ReadAxis(verticalAxis2));
    if (verticalAxis2Invert)
        p2.y = -p2.y;
    if (axis2Logic)
        p2 = axis2Logic(p2);
    // Each component is tested alone, so with the default of 0.25 a stick at (0.2, 0.9) becomes
    // (0, 0.9).
    for (float* c : {&p1.x, &p1.y, &p2.x, &p2.y}) {
        if (std::fabs(*c) < deadZone)
            *c = 0.0f;
    }
    // Only the sign of the sum survives: (0.3, -0.8) becomes (1, -1), and equal opposite pushes on
    // the two pairs cancel to 0.
    glm::vec2 sum = p1 + p2;
    const float tiny = std::numeric_limits<float>::denorm_min();
    glm::vec2 v(sum.x > tiny ? 1.0f : (sum.x < -tiny ? -1.0f : 0.0f), sum.y > tiny ? 1.0f : (sum.y < -tiny ? -1.0f : 0.0f));
    // A key that went down this frame overrides the axes. The checks run in sequence, so DOWN wins
    // over UP and RIGHT over LEFT when both are pressed together.
    if (navigationPad) {
        const NavigationPad& pad = *navigationPad;
        engine::InputBackend& in = input();
        if (in.GetKeyDown(pad[UP]))
            v.y = 1.0f;
        if (in.GetKeyDown(pad[DOWN]))
            v.y = -1.0f;
        if (in.GetKeyDown(pad[LEFT]))
            v.x = -1.0f;
        if (in.GetKeyDown(pad[RIGHT]))
            v.x = 1.0f;
    }
    return v;
}

bool ZindleStandaloneInputModule::SendMoveEventToSelectedObject()
{
    const float now = engine::Time::UnscaledTime();
    const glm::vec2 v = GetRawMoveVector();
    if (engine::Mathf::Approximately(v.x, 0.0f) && engine::Mathf::Approximately(v.y, 0.0f)) {
        // Letting go restarts the repeat sequence, so the next move counts as a first one even in
        // the same direction.
        consecutiveMoveCount_ = 0;
        return false;
    }
    engine::InputBackend& in = input();
    bool allowed = false;
    // A fresh press on an axis skips the waiting time, so quick separate taps are not lost to the
    // repeat rate.
    for (const std::string* name : {&horizontalAxis, &verticalAxis, &horizontalAxis2, &verticalAxis2}) {
        if (!name->empty() && in.GetButtonDown(*name))
            allowed = true;
    }
    // A positive dot product means less than 90 degrees between the moves, so going from right to
    // up-right continues the sequence, while right to up starts a new one.
    const bool similar = glm::dot(v, lastMoveVector_) > 0.0f;
    if (!allowed) {
        // With the defaults, a held direction repeats after more than 0.5 s the first time and
        // then after more than 0.1 s each. A change of direction waits only the short time. The
        // lower bound on the rate avoids a division by zero.
        float wait = similar && consecutiveMoveCount_ == 1 ? repeatDelay : 1.0f / std::max(inputActionsPerSecond, 1e-3f);
        allowed = now > prevActionTime_ + wait;
    }
    if (!allowed)
        return false;
    engine::AxisEventData& data = GetAxisEventData(v.x, v.y, MOVE_DEADZONE);
    if (data.moveDir == engine::MoveDirection::None) {
        consecutiveMoveCount_ = 0;
        return false;
    }
    engine::EventSystem* es = eventSystem();
    engine::ExecuteEvents::Execute<engine::IMoveHandler>(es ? es->currentSelectedGameObject() : nullptr, data);
    // Time, direction and count advance even when nothing is selected or no handler used the move,
    // so the rate limit holds either way. Only the return value tells Process whether submit and
    // cancel are still to be tried.
    consecutiveMoveCount_ = similar ? consecutiveMoveCount_ + 1 : 1;
    prevActionTime_ = now;
    lastMoveVector_ = v;
    return data.used();
}

bool ZindleStandaloneInputModule::SendSubmitEventToSelectedObject()
{
    engine::EventSystem* es = eventSystem();
    engine::GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    if (!selected)
        return false;
    engine::InputBackend& in = input();
    engine::BaseEventData& data = GetBaseEventData();
    // The selection is read again for each event, since an earlier handler may have changed it.
    // All of them share one event record, so a use by any of them shows in the result.
    if (!submitButton.empty() && in.GetButtonDown(submitButton))
        engine::ExecuteEvents::Execute<engine::ISubmitHandler>(es->currentSelectedGameObject(), data);
    if (!cancelButton.empty() && in.GetButtonDown(cancelButton))
        engine::ExecuteEvents::Execute<engine::ICancelHandler>(es->currentSelectedGameObject(), data);
    if (submitButton.empty() && submitButtonKC != engine::KeyCode::None && in.GetKeyDown(submitButtonKC))
        engine::ExecuteEvents::Execute<engine::ISubmitHandler>(es->currentSelectedGameObject(), data);
    return data.used();
}

bool ZindleStandaloneInputModule::ProcessTouchEvents()
{
    engine::InputBackend& in = input();
    const int count = in.touchCount();
    for (int i = 0; i < count; ++i) {
        const engine::Touch touch = in.GetTouch(i);
        // An indirect touch sends no pointer events, but it still counts in the result and so
        // holds back the mouse.
        if (touch.type == engine::Touch::Type::Indirect)
            continue;
        bool pressed = false, released = false;
        engine::PointerEventData* data = GetTouchPointerEventData(touch, pressed, released);
        if (pressed) {
            // A finger's record is dropped at each release; its last press
            // carries over so that quick taps count as double clicks.
            if (auto kept = lastTaps_.find(touch.fingerId); kept != lastTaps_.end()) {
                if (!data->lastPress)
                    data->lastPress = kept->second.lastPress;
                data->clickTime = kept->second.clickTime;
                data->clickCount = kept->second.clickCount;
            }
            ProcessPress(*data, true);
        }
        // A touch can begin and end within one frame, so release is checked after press instead of
        // as an alternative to it.
        if (released)
            ProcessRelease(*data, true);
        if (released) {
            // Saved after ProcessRelease, so that the values it leaves are the ones kept, and
            // before the record is removed.
            lastTaps_[touch.fingerId] = LastTap{data->lastPress, data->clickTime, data->clickCount};
            RemovePointerData(data);
            if (engine::EventSystem* es = eventSystem())
                es->SetSelectedGameObject(nullptr, &GetBaseEventData());
        } else {
            ProcessMove(*data);
            ProcessDrag(*data);
        }
    }
    // Any touch suppresses the mouse for this frame, so a finger is not handled twice where the
    // platform also reports it as a mouse.
    return count > 0;
}

void ZindleStandaloneInputModule::ProcessMouseEvent(int mouseId)
{
    MouseState& mouse = GetMousePointerEventData(mouseId);
    engine::PointerEventData* left = mouse.left.data;
    focused_ = left ? left->pointerCurrentRaycast.gameObject.Get() : nullptr;
    bool released = false;
    // The three buttons belong to one pointer, so movement is processed once, with the left
    // button's record.
    for (ButtonState* button : {&mouse.left, &mouse.right, &mouse.middle}) {
        ProcessMouseButton(*button);
        if (button == &mouse.left && left)
            ProcessMove(*left);
        released = released || button->ReleasedThisFrame();
    }
    // Waits until all three buttons are done, so their handlers still see the selection as it was.
    if (released) {
        if (engine::EventSystem* es = eventSystem())
            es->SetSelectedGameObject(nullptr, &GetBaseEventData());
    }
    // The wheel acts on what lies under the pointer, whatever is selected.
    if (left && !engine::Mathf::Approximately(glm::length(left->scrollDelta), 0.0f)) {
        engine::GameObject* over = left->pointerCurrentRaycast.gameObject.Get();
        engine::ExecuteEvents::ExecuteHierarchy<engine::IScrollHandler>(over, *left);
    }
}

void ZindleStandaloneInputModule::Process()
{
    engine::EventSystem* es = eventSystem();
    if (!es)
        return;
    if (!es->isFocused() && ShouldIgnoreEventsOnNoFocus())
        return;
    // A selected object that uses this event keeps navigation, submit and cancel from being sent
    // in the same frame.
    bool used = SendUpdateEventToSelectedObject();
    if (es->sendNavigationEvents() && !used) {
        used = SendMoveEventToSelectedObject();
        if (!used)
            SendSubmitEventToSelectedObject();
    }
    // ProcessTouchEvents has to stay first in the condition: it does the touch handling itself and
    // must run even when the mouse is absent or disabled.
    if (!ProcessTouchEvents() && input().mousePresent() && !bMouseDisabled_)
        ProcessMouseEvent(0);
}

} // namespace korvan
