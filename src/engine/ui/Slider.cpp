/*
 * Turns a press, a drag or a navigation move into a value within a range, and shows that value by
 * placing anchors. The input handlers work out a value and pass it to the setters, which end in
 * Set: it clamps, stores, redraws and then notifies. UpdateVisuals and UpdateDrag are inverses
 * built on the 0 to 1 normalized value, so both must treat the direction alike.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<Slider>("Slider"), true);
}

void Slider::SetFillRect(RectTransform* r)
{
    fillRect_ = r;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* r)
{
    handleRect_ = r;
    UpdateVisuals();
}

void Slider::SetDirection(Direction d)
{
    direction_ = d;
    UpdateVisuals();
}

void Slider::SetMinValue(float v)
{
    if (std::isnan(v))
        return;
    minValue_ = v;
    // Fits the stored value to the new bound and reports it if it had to change: with a maximum of
    // 10 and 3 stored, a new minimum of 5 stores and reports 5.
    Set(value_, true);
}

void Slider::SetMaxValue(float v)
{
    if (std::isnan(v))
        return;
    maxValue_ = v;
    Set(value_, true);
}

void Slider::SetWholeNumbers(bool v)
{
    wholeNumbers_ = v;
    Set(value_, true);
}

float Slider::ClampValue(float v) const
{
    // The bounds may be given in either order, but std::clamp needs the lower one first.
    const float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    v = std::clamp(v, lo, hi);
    return wholeNumbers_ ? std::round(v) : v;
}

float Slider::value() const { return ClampValue(value_); }
void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const
{
    if (minValue_ == maxValue_)
        return 0.0f;
    // With swapped bounds both differences change sign, so the result still runs from minValue_ to
    // maxValue_: 7 between 10 and 0 gives -3 / -10 = 0.3.
    return std::clamp((value() - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float v)
{
    if (std::isnan(v))
        return;
    SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(v, 0.0f, 1.0f));
}

void Slider::Set(float v, bool sendCallback)
{
    if (std::isnan(v))
        return;
    const float clamped = ClampValue(v);
    // Compared after clamping, so pushing against an end already reached notifies nobody. The
    // value is stored and drawn before the event goes out, so a listener reads the new one.
    const bool changed = clamped != value_;
    value_ = clamped;
    UpdateVisuals();
    if (changed && sendCallback)
        onValueChanged_.Invoke(value_);
}

void Slider::OnEnable()
{
    Selectable::OnEnable();
    // Values written through the registered fields skip the setters, so the value is fitted and
    // the anchors are placed here, without notifying.
    Set(value_, false);
}

void Slider::UpdateVisuals()
{
    const int a = axis();
    const float n = normalizedValue();
    if (RectTransform* fill = fillRect_.Get()) {
        glm::vec2 mn = fill->anchorMin(), mx = fill->anchorMax();
        if (reversed()) {
            mn[a] = 1.0f - n;
            mx[a] = 1.0f;
        } else {
            mn[a] = 0.0f;
            mx[a] = n;
        }
        fill->SetAnchors(mn, mx);
    }
    if (RectTransform* handle = handleRect_.Get()) {
        glm::vec2 mn = handle->anchorMin(), mx = handle->anchorMax();
        mn[a] = mx[a] = reversed() ? 1.0f - n : n;
        handle->SetAnchors(mn, mx);
    }
}

void Slider::UpdateDrag(const PointerEventData& eventData)
{
    // Along the area the handle (or else the fill) moves in.
    RectTransform* moving = handleRect_.Get() ? handleRect_.Get() : fillRect_.Get();
    RectTransform* area = moving ? moving->parentRect() : nullptr;
    if (!area)
        area = GetComponent<RectTransform>();
    if (!area)
        return;
    glm::vec2 local;
    if (!area->ScreenPointToLocalPoint(eventData.position, local))
        return;
    const Rect r = area->rect();
    const int a = axis();
    const float size = r.size()[a];
    if (size <= 0.0f)
        return;
    // In an area 200 wide starting at -100, a local 50 gives 150 / 200 = 0.75, or 0.25 when
    // reversed.
    float n = std::clamp((local[a] - r.min()[a]) / size, 0.0f, 1.0f);
    if (reversed())
        n = 1.0f - n;
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& eventData)
{
    if (!isActiveAndEnabled() || !IsInteractable() || eventData.button != PointerEventData::InputButton::Left)
        return;
    Selectable::OnPointerDown(eventData);
    UpdateDrag(eventData);
}

void Slider::OnDrag(PointerEventData& eventData)
{
    if (!isActiveAndEnabled() || !IsInteractable() || eventData.button != PointerEventData::InputButton::Left)
        return;
    UpdateDrag(eventData);
}

void Slider::OnInitializePotentialDrag(PointerEventData& eventData) { eventData.useDragThreshold = false; }

void Slider::OnMove(AxisEventData& eventData)
{
    if (!isActiveAndEnabled() || !IsInteractable()) {
        Selectable::OnMove(eventData);
        return;
    }
    const float step = wholeNumbers_ ? 1.0f : (maxValue_ - minValue_) * 0.1f;
    const bool horizontal = axis() == 0;
    const bool rev = reversed();
    float delta = 0.0f;
    switch (eventData.moveDir) {
    case MoveDirection::Left: if (horizontal) delta = rev ? step : -step; break;
    case MoveDirection::Right: if (horizontal) delta = rev ? -step : step; break;
    case MoveDirection::Up: if (!horizontal) delta = rev ? -step : step; break;
    case MoveDirection::Down: if (!horizontal) delta = rev ? step : -step; break;
    case MoveDirection::None: break;
    }
    // A move along the slider is used up even at the end of the range, so the selection stays
    // here. A move across it, or a step of 0 from equal bounds, goes on to the navigation between
    // selectables.
    if (delta != 0.0f) {
        SetValue(value() + delta);
        eventData.Use();
        return;
    }
    Selectable::OnMove(eventData);
}

} // namespace engine
