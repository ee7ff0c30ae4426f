/*
 * Maps a value from 0 to 1 onto the anchors of a handle within its parent rectangle, and maps
 * pointer positions back to a value. Drags, moves and the setters meet in Set(), which stores the
 * value, places the handle and, if asked, tells listeners. value_ keeps the unsnapped number,
 * while value() gives the stepped one that the visuals and listeners get. A drag depends on
 * OnBeginDrag() having recorded where the handle was gripped.
 */
#include "engine/ui/Scrollbar.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<Scrollbar>("Scrollbar"), true);
}

void Scrollbar::SetHandleRect(RectTransform* r)
{
    handleRect_ = r;
    UpdateVisuals();
}

void Scrollbar::SetDirection(Direction d)
{
    direction_ = d;
    UpdateVisuals();
}

float Scrollbar::value() const
{
    float v = std::clamp(value_, 0.0f, 1.0f);
    // Five steps lie 0.25 apart: 0.6 * 4 = 2.4 rounds to 2, giving 0.5. A count of 0 or 1 leaves
    // the value continuous.
    if (numberOfSteps_ > 1)
        v = std::round(v * (numberOfSteps_ - 1)) / static_cast<float>(numberOfSteps_ - 1);
    return v;
}

void Scrollbar::SetValue(float v) { Set(v, true); }
void Scrollbar::SetValueWithoutNotify(float v) { Set(v, false); }

void Scrollbar::Set(float v, bool sendCallback)
{
    if (std::isnan(v))
        return;
    const float old = value();
    value_ = std::clamp(v, 0.0f, 1.0f);
    UpdateVisuals();
    // Snapped values are compared, so a drag within one step stays silent.
    if (sendCallback && value() != old)
        onValueChanged_.Invoke(value());
}

void Scrollbar::SetSize(float s)
{
    size_ = std::isfinite(s) ? std::clamp(s, 0.0f, 1.0f) : 0.2f;
    UpdateVisuals();
}

void Scrollbar::SetNumberOfSteps(int n)
{
    numberOfSteps_ = std::clamp(n, 0, 11);
    Set(value_, true);
}

void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals()
{
    RectTransform* handle = handleRect_.Get();
    if (!handle)
        return;
    const int a = axis();
    // The handle's start covers the range left free by its size: value 0.25 with size 0.2 starts
    // at 0.2 and ends at 0.4. Reversed, it starts at 1 - 0.2 - 0.2 = 0.6. Anchors across the bar
    // are kept.
    float lo = value() * (1.0f - size_);
    if (reversed())
        lo = 1.0f - size_ - lo;
    glm::vec2 mn = handle->anchorMin(), mx = handle->anchorMax();
    mn[a] = lo;
    mx[a] = lo + size_;
    handle->SetAnchors(mn, mx);
}

void Scrollbar::UpdateDrag(const PointerEventData& eventData)
{
    RectTransform* handle = handleRect_.Get();
    RectTransform* area = handle ? handle->parentRect() : nullptr;
    if (!area)
        return;
    glm::vec2 local;
    if (!area->ScreenPointToLocalPoint(eventData.position, local))
        return;
    const Rect r = area->rect();
    const int a = axis();
    // Where the handle's near end would be with the pointer holding it where it took it.
    const float length = r.size()[a] * size_;
    // In an area from -100 to 100 with size 0.2, the handle is 40 long and 160 remain. A pointer
    // at 0 with no grip offset gives a start of 80, so the value is 0.5.
    const float handleStart = local[a] - offset_[a] - length * 0.5f - r.min()[a];
    const float remaining = r.size()[a] * (1.0f - size_);
    // A handle that fills the bar has nowhere to go, and dividing by its travel would fail.
    if (remaining <= 0.0f)
        return;
    float v = handleStart / remaining;
    if (reversed())
        v = 1.0f - v;
    Set(v, true);
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& eventData) { eventData.useDragThreshold = false; }

void Scrollbar::OnBeginDrag(PointerEventData& eventData)
{
    // A press outside the handle leaves this at zero, so the handle centres on the pointer. The
    // press position is used because the pointer may have moved before the drag began.
    offset_ = glm::vec2(0.0f);
    RectTransform* handle = handleRect_.Get();
    if (!handle || eventData.button != PointerEventData::InputButton::Left)
        return;
    if (handle->ContainsScreenPoint(eventData.pressPosition)) {
        glm::vec2 local;
        if (handle->ScreenPointToLocalPoint(eventData.pressPosition, local))
            offset_ = local - handle->rect().center();
    }
}

void Scrollbar::OnDrag(PointerEventData& eventData)
{
    if (!isActiveAndEnabled() || !IsInteractable() || eventData.button != PointerEventData::InputButton::Left)
        return;
    UpdateDrag(eventData);
}

void Scrollbar::OnMove(AxisEventData& eventData)
{
    if (!isActiveAndEnabled() || !IsInteractable()) {
        Selectable::OnMove(eventData);
        return;
    }
    const float step = numberOfSteps_ > 1 ? 1.0f / static_cast<float>(numberOfSteps_ - 1) : 0.1f;
    const bool horizontal = axis() == 0;
    const float sign = reversed() ? -1.0f : 1.0f;
    float delta = 0.0f;
    switch (eventData.moveDir) {
    case MoveDirection::Left: if (horizontal) delta = -step * sign; break;
    case MoveDirection::Right: if (horizontal) delta = step * sign; break;
    case MoveDirection::Up: if (!horizontal) delta = step * sign; break;
    case MoveDirection::Down: if (!horizontal) delta = -step * sign; break;
    case MoveDirection::None: break;
    }
    // A move along the bar is used up even at its ends, so focus stays here; a move across it goes
    // on to navigation.
    if (delta != 0.0f) {
        SetValue(value() + delta);
        eventData.Use();
        return;
    }
    Selectable::OnMove(eventData);
}

} // namespace engine
