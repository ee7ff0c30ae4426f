/*
 * Keeps a record for each finger and mouse button and turns their state into pointer events. Each
 * update fetches the record, refreshes its position and delta and casts a ray; press, release,
 * move and drag handling then work from that stored hit. pointerData_ owns the records and
 * everything else holds plain pointers to them, which die when a record is removed or the
 * selection is cleared. A press must be processed before its release, and dragging after both,
 * since each step reads fields the earlier one set.
 */
#include "engine/ui/PointerInputModule.h"

#include <cmath>
#include <sstream>

#include "engine/base/Time.h"
#include "engine/scene/InputBackend.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"

namespace engine {

using FramePressState = PointerEventData::FramePressState;
using InputButton = PointerEventData::InputButton;

// A press and release within one frame answers true here and in ReleasedThisFrame, so a fast click
// loses neither half.
bool PointerInputModule::ButtonState::PressedThisFrame() const
{
    return state == FramePressState::Pressed || state == FramePressState::PressedAndReleased;
}

bool PointerInputModule::ButtonState::ReleasedThisFrame() const
{
    return state == FramePressState::Released || state == FramePressState::PressedAndReleased;
}

PointerInputModule::ButtonState& PointerInputModule::MouseState::Get(InputButton button)
{
    return button == InputButton::Left ? left : button == InputButton::Right ? right : middle;
}

bool PointerInputModule::MouseState::AnyPressesThisFrame() const
{
    return left.PressedThisFrame() || right.PressedThisFrame() || middle.PressedThisFrame();
}

bool PointerInputModule::MouseState::AnyReleasesThisFrame() const
{
    return left.ReleasedThisFrame() || right.ReleasedThisFrame() || middle.ReleasedThisFrame();
}

bool PointerInputModule::ShouldStartDrag(const glm::vec2& press, const glm::vec2& position, float threshold,
                                         bool useDragThreshold)
{
    if (!useDragThreshold)
        return true;
    // Squared lengths are compared, which spares the root. With threshold 10, a press at (100,
    // 100) and a pointer at (106, 108) give 36 + 64 = 100, so the drag starts exactly at the
    // threshold.
    const glm::vec2 d = press - position;
    return d.x * d.x + d.y * d.y >= threshold * threshold;
}

// A false return covers both a record found and none made, so without create the caller must test
// data for null.
bool PointerInputModule::GetPointerData(int id, PointerEventData*& data, bool create)
{
    auto it = pointerData_.find(id);
    if (it != pointerData_.end()) {
        data = it->second.get();
        return false;
    }
    if (!create) {
        data = nullptr;
        return false;
    }
    auto made = std::make_unique<PointerEventData>(eventSystem());
    made->pointerId = id;
    // A returning pointer takes its click history back, and the memory entry is used up, so the
    // history lives in one place at a time.
    if (auto memory = clickMemory_.find(id); memory != clickMemory_.end()) {
        made->lastPress = memory->second.lastPress;
        made->clickTime = memory->second.clickTime;
        made->clickCount = memory->second.clickCount;
        clickMemory_.erase(memory);
    }
    data = made.get();
    pointerData_.emplace(id, std::move(made));
    return true;
}

void PointerInputModule::RemovePointerData(PointerEventData* data)
{
    if (!data)
        return;
    // A record dropped while still pressed remembers the object it is pressing; after a release
    // pointerPress is null and lastPress holds that object.
    GameObject* last = data->pointerPress.Get() ? data->pointerPress.Get() : data->lastPress.Get();
    clickMemory_[data->pointerId] = ClickMemory{last, data->clickTime, data->clickCount};
    // This destroys the record, so the click history must be copied out first and data must not be
    // used afterwards.
    pointerData_.erase(data->pointerId);
}

PointerEventData* PointerInputModule::GetLastPointerEventData(int id) const
{
    auto it = pointerData_.find(id);
    return it == pointerData_.end() ? nullptr : it->second.get();
}

bool PointerInputModule::IsPointerOverGameObject(int pointerId) const
{
    const PointerEventData* d = GetLastPointerEventData(pointerId);
    // Goes by the object last entered, not by the latest ray cast. Unknown pointers and destroyed
    // objects give false.
    return d && d->pointerEnter.Get() != nullptr;
}

std::string PointerInputModule::ToString() const
{
    std::ostringstream out;
    for (const auto& [id, data] : pointerData_)
        out << "Pointer " << id << ": " << data->ToString() << "\n";
    return out.str();
}

// The cache is scratch space shared by all casts: only the first hit is kept in the record, and
// the list is emptied afterwards. Without an event system the cast works on an empty list.
void PointerInputModule::Cast(PointerEventData& data)
{
    if (EventSystem* es = eventSystem())
        es->RaycastAll(data, raycastResultCache_);
    else
        raycastResultCache_.clear();
    data.pointerCurrentRaycast = FindFirstRaycast(raycastResultCache_);
    raycastResultCache_.clear();
}

PointerEventData* PointerInputModule::GetTouchPointerEventData(const Touch& touch, bool& pressed, bool& released)
{
    PointerEventData* data = nullptr;
    const bool created = GetPointerData(touch.fingerId, data, true);
    data->Reset();
    pressed = created || touch.phase == Touch::Phase::Began;
    released = touch.phase == Touch::Phase::Canceled || touch.phase == Touch::Phase::Ended;
    if (created)
        data->position = touch.position;
    // The delta is taken before the position is overwritten. A finger going from (100, 50) to
    // (104, 50) gives (4, 0), while a new press gives zero instead of a jump from an old position.
    data->delta = pressed ? glm::vec2(0.0f) : touch.position - data->position;
    data->position = touch.position;
    data->button = InputButton::Left;
    data->scrollDelta = glm::vec2(0.0f);
    // A cancelled touch has no object under it, so its release cannot find the pressed object
    // there and click it.
    if (touch.phase == Touch::Phase::Canceled)
        data->pointerCurrentRaycast.Clear();
    else
        Cast(*data);
    return data;
}

// Casts one ray for the left record and copies the hit to the other two, as all buttons share one
// cursor. The returned state is a member overwritten by the next call, and its data pointers
// belong to pointerData_.
PointerInputModule::MouseState& PointerInputModule::GetMousePointerEventData(int mouseId)
{
    (void)mouseId;
    InputBackend& in = input();
    PointerEventData* left = nullptr;
    const bool created = GetPointerData(kMouseLeftId, left, true);
    left->Reset();
    const glm::vec2 pos = in.mousePosition();
    // A new record starts at the cursor, so its first delta is zero and not the distance from the
    // origin.
    if (created)
        left->position = pos;
    left->delta = pos - left->position;
    left->position = pos;
    left->scrollDelta = in.mouseScrollDelta();
    left->button = InputButton::Left;
    Cast(*left);

    PointerEventData* right = nullptr;
    GetPointerData(kMouseRightId, right, true);
    PointerEventData* middle = nullptr;
    GetPointerData(kMouseMiddleId, middle, true);
    for (PointerEventData* d : {right, middle}) {
        d->Reset();
        d->position = left->position;
        d->delta = left->delta;
        d->scrollDelta = left->scrollDelta;
        d->pointerCurrentRaycast = left->pointerCurrentRaycast;
        d->pointerEnter = left->pointerEnter;
    }
    right->button = InputButton::Right;
    middle->button = InputButton::Middle;

    auto stateOf = [&](int b) {
        const bool down = in.GetMouseButtonDown(b), up = in.GetMouseButtonUp(b);
        return down && up ? FramePressState::PressedAndReleased
               : down     ? FramePressState::Pressed
               : up       ? FramePressState::Released
                          : FramePressState::NotChanged;
    };
    mouseState_.left = {InputButton::Left, left, stateOf(0)};
    mouseState_.right = {InputButton::Right, right, stateOf(1)};
    mouseState_.middle = {InputButton::Middle, middle, stateOf(2)};
    return mouseState_;
}

// Notes where the press began, settles which object takes it, counts clicks and finds a possible
// drag target. No drag begins here; ProcessDrag decides that once the pointer moves.
void PointerInputModule::ProcessPress(PointerEventData& data, bool touch)
{
    GameObject* over = data.pointerCurrentRaycast.gameObject.Get();
    data.eligibleForClick = true;
    // A zero delta also makes ProcessDrag return early in the frame of the press.
    data.delta = glm::vec2(0.0f);
    data.dragging = false;
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    // Done before the pointer-down event, so a selection made by the handler is not undone here.
    DeselectIfSelectionChanged(over, data);
    // A finger does not hover before it lands, so the enter event has to be sent here, ahead of
    // the press.
    if (touch && data.pointerEnter.Get() != over) {
        HandlePointerExitAndEnter(data, over);
        data.pointerEnter = over;
    }
    // An object that only handles clicks still becomes the pressed object through the fallback, or
    // the release could not match it.
    GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over, data);
    if (!pressed)
        pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    const float now = Time::UnscaledTime();
    // Presses on one object at 1.0, 1.2 and 1.6 seconds count 1, 2 and 1: the gap of 0.2 is inside
    // the window, 0.4 is not. This must precede SetPointerPress, which overwrites lastPress.
    if (pressed && pressed == data.lastPress.Get()) {
        data.clickCount = now - data.clickTime < kClickWindow ? data.clickCount + 1 : 1;
    } else {
        data.clickCount = 1;
    }
    data.clickTime = now;
    data.SetPointerPress(pressed);
    data.rawPointerPress = over;
    data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
    if (GameObject* drag = data.pointerDrag.Get())
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(drag, data);
}

// Sends pointer-up, then either a click or a drop, then end-drag, and clears the press and drag
// fields only after the events that need them.
void PointerInputModule::ProcessRelease(PointerEventData& data, bool touch)
{
    GameObject* over = data.pointerCurrentRaycast.gameObject.Get();
    ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress.Get(), data);
    GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    // A click needs the release to find the same handler that took the press, so pressing a button
    // and sliding off it gives none. A drop is tried only when there was no click.
    if (data.pointerPress.Get() && data.pointerPress.Get() == clickHandler && data.eligibleForClick)
        ExecuteEvents::Execute<IPointerClickHandler>(data.pointerPress.Get(), data);
    else if (data.pointerDrag.Get() && data.dragging)
        ExecuteEvents::ExecuteHierarchy<IDropHandler>(over, data);
    data.eligibleForClick = false;
    // Moves the released object into lastPress, where the next press looks for it to count a
    // double click.
    data.SetPointerPress(nullptr);
    data.rawPointerPress = nullptr;
    if (data.pointerDrag.Get() && data.dragging)
        ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag.Get(), data);
    data.dragging = false;
    data.pointerDrag = nullptr;
    // A lifted finger is over nothing and exits everything. The mouse stays, so it leaves the old
    // object and enters the one now beneath it.
    if (touch) {
        HandlePointerExitAndEnter(data, nullptr);
    } else if (over != data.pointerEnter.Get()) {
        HandlePointerExitAndEnter(data, nullptr);
        HandlePointerExitAndEnter(data, over);
    }
}

void PointerInputModule::ProcessMouseButton(ButtonState& button)
{
    if (!button.data)
        return;
    // Both branches run when the button went down and up in one frame, giving a whole click.
    if (button.PressedThisFrame())
        ProcessPress(*button.data, false);
    if (button.ReleasedThisFrame())
        ProcessRelease(*button.data, false);
    ProcessDrag(*button.data);
}

void PointerInputModule::ProcessMove(PointerEventData& data)
{
    // When the ray hit nothing the object is null, and the pointer leaves what it had entered.
    HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.gameObject.Get());
}

void PointerInputModule::ProcessDrag(PointerEventData& data)
{
    // A pointer at rest sends no drag events, even in the middle of a drag.
    if (!data.IsPointerMoving() || !data.pointerDrag.Get())
        return;
    EventSystem* es = eventSystem();
    const float threshold = es ? static_cast<float>(es->effectiveDragThreshold()) : 10.0f;
    if (!data.dragging && ShouldStartDrag(data.pressPosition, data.position, threshold, data.useDragThreshold)) {
        ExecuteEvents::Execute<IBeginDragHandler>(data.pointerDrag.Get(), data);
        data.dragging = true;
    }
    if (!data.dragging)
        return;
    // Once dragging, the press no longer ends in a click.
    if (data.pointerPress.Get() != data.pointerDrag.Get()) {
        // When another object takes the drag, such as a scrolling parent of a pressed button, the
        // pressed one gets its pointer-up now and loses the click. If one object holds both, the
        // press and its click stay alive.
        ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress.Get(), data);
        data.eligibleForClick = false;
        data.SetPointerPress(nullptr);
        data.rawPointerPress = nullptr;
    }
    ExecuteEvents::Execute<IDragHandler>(data.pointerDrag.Get(), data);
}

void PointerInputModule::ClearSelection()
{
    BaseEventData& base = GetBaseEventData();
    // The pointers are gathered first so that exit handlers run outside the walk over the map.
    std::vector<PointerEventData*> records;
    for (auto& [id, data] : pointerData_)
        records.push_back(data.get());
    for (PointerEventData* d : records)
        HandlePointerExitAndEnter(*d, nullptr);
    // Records go without passing through RemovePointerData, so their click history is not kept.
    pointerData_.clear();
    if (EventSystem* es = eventSystem())
        es->SetSelectedGameObject(nullptr, &base);
}

void PointerInputModule::DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData& data)
{
    EventSystem* es = eventSystem();
    if (!es)
        return;
    // Compares the select handler for the pressed object, not the object itself, so pressing a
    // child of the selected object keeps the selection. Nothing new is selected here.
    GameObject* handler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
    if (handler != es->currentSelectedGameObject())
        es->SetSelectedGameObject(nullptr, &data);
}

bool PointerInputModule::SendUpdateEventToSelectedObject()
{
    EventSystem* es = eventSystem();
    if (!es || !es->currentSelectedGameObject())
        return false;
    BaseEventData& data = GetBaseEventData();
    ExecuteEvents::Execute<IUpdateSelectedHandler>(es->currentSelectedGameObject(), data);
    // True tells the caller that the selected object consumed the event; with nothing selected the
    // answer is false.
    return data.used();
}

void PointerInputModule::DeactivateModule()
{
    BaseInputModule::DeactivateModule();
    ClearSelection();
}

std::string PointerEventData::ToString() const
{
    std::ostringstream out;
    out << "position (" << position.x << ", " << position.y << ") delta (" << delta.x << ", " << delta.y << ")";
    out << " eligibleForClick " << eligibleForClick << " dragging " << dragging;
    // Names are read only after Get() succeeds, so a destroyed object prints as none.
    out << " pointerEnter " << (pointerEnter.Get() ? pointerEnter->name() : "none");
    out << " pointerPress " << (pointerPress.Get() ? pointerPress->name() : "none");
    out << " pointerDrag " << (pointerDrag.Get() ? pointerDrag->name() : "none");
    return out.str();
}

} // namespace engine
