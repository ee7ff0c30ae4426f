/*
 * Drives a carousel offset from drags and taps. Drag events add to value and, on release, leave a
 * velocity; Step, run every Update, then lets both decay towards 0 and turns a passed increment
 * into a step if the owner's callback agrees. Taps bypass the offset and go straight to the focus
 * or shift callbacks.
 */
#include "ui/DragInputZone.h"

#include <algorithm>
#include <cmath>

#include "core/SessionTally.h"
#include "engine/base/Mathf.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace korvan {

void DragInputZone::RegisterFields(engine::ComponentFields<DragInputZone>& f)
{
    f.Field("cycleAxis", &DragInputZone::cycleAxis);
    f.Field("incrementSize", &DragInputZone::incrementSize);
    f.Field("velocityDampTime", &DragInputZone::velocityDampTime);
    f.Field("incrementSettleTime", &DragInputZone::incrementSettleTime);
    f.Field("tapNavigation", &DragInputZone::tapNavigation);
    f.Field("reverseInput", &DragInputZone::reverseInput);
}

void DragInputZone::Awake()
{
    rect_ = GetComponent<engine::RectTransform>();
}

// The zone's span on the screen: its drawn corners, so that a row stretched
// across its parent, or drawn on a scaled canvas, is split where it shows.
float DragInputZone::posZero() const
{
    const engine::RectTransform* r = rect_.Get();
    if (!r)
        return 0.0f;
    return r->GetWorldCorners()[0][cycleAxis];
}

float DragInputZone::third() const
{
    const engine::RectTransform* r = rect_.Get();
    if (!r)
        return 0.0f;
    const auto corners = r->GetWorldCorners();
    return (corners[2][cycleAxis] - corners[0][cycleAxis]) / 3.0f;
}

void DragInputZone::Step(float dt)
{
    if (!dragging) {
        velocity = engine::Mathf::SmoothDamp(velocity, 0.0f, refVelocity, velocityDampTime, engine::Mathf::Infinity, dt);
        // The velocity is added whole on each call, not multiplied by dt, so it is an offset per
        // step rather than per second.
        value = engine::Mathf::SmoothDamp(value + velocity, 0.0f, refSettle, incrementSettleTime, engine::Mathf::Infinity,
                                          dt);
    }
    // At most one step is taken per call. With an increment of 100, a value of 110 asks for
    // direction 1 and, if accepted, wraps to 110 - 200 = -90, from where it settles to 0. If
    // refused, it is held at 100.
    if (std::fabs(value) > incrementSize) {
        const int s = value >= 0.0f ? 1 : -1;
        if (onDirectionIncrement && onDirectionIncrement(s)) {
            value -= 2.0f * incrementSize * static_cast<float>(s);
            SessionTally::Add("carousel-steps");
        }
        else
            value = std::clamp(value, -incrementSize, incrementSize);
    }
}

void DragInputZone::Update()
{
    Step(engine::Time::DeltaTime());
}

void DragInputZone::OnBeginDrag(engine::PointerEventData&)
{
    dragging = true;
}

void DragInputZone::OnDrag(engine::PointerEventData& eventData)
{
    const float d = eventData.delta[cycleAxis];
    lastDelta_ = d;
    // By default a drag towards lower coordinates raises value and so leads to direction 1.
    value += reverseInput ? d : -d;
}

void DragInputZone::OnEndDrag(engine::PointerEventData&)
{
    // The coasting speed is the last drag event's movement, with the same sign rule as OnDrag.
    velocity = reverseInput ? lastDelta_ : -lastDelta_;
    dragging = false;
    SessionTally::Add("carousel-drags");
}

void DragInputZone::Tap(float position)
{
    if (!tapNavigation || dragging)
        return;
    const float t = third();
    // A missing rectangle gives a third of 0, which must not reach the division below.
    if (!(t > 0.0f))
        return;
    // For a zone from 0 to 300, a tap at 50 gives k = 0 and a shift of -1, 150 gives k = 1 and
    // focuses, and 250 gives k = 2 and a shift of 1.
    const int k = static_cast<int>(std::floor((position - posZero()) / t));
    if (k == 1) {
        if (onFocusClick)
            onFocusClick();
    } else if (onShiftClick) {
        onShiftClick(k - 1);
    }
}

void DragInputZone::OnPointerClick(engine::PointerEventData& eventData)
{
    Tap(eventData.position[cycleAxis]);
}

} // namespace korvan
