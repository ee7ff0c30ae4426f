/*
 * Turns an object from pointer events and steps the rotation once a frame. OnDrag only records a
 * speed and sets `dragging`; Update applies the speed, then damps it towards zero, so movement
 * carries on after the last drag event. `paused`, set by a short press and cleared by a drag,
 * stops Update altogether.
 */
#include "ui/Pivot.h"

#include "core/MathTools.h"
#include "core/SessionTally.h"
#include "engine/base/Mathf.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"

namespace korvan {

namespace {
// Zero counts as positive, so a direction built from this is never 0 and cannot cancel the idle
// speed it multiplies.
float SignOrPlus(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}
} // namespace

void Pivot::RegisterFields(engine::ComponentFields<Pivot>& f)
{
    f.Field("horizontal", &Pivot::horizontal);
    f.Field("vertical", &Pivot::vertical);
    f.Field("speed", &Pivot::speed);
    f.Field("maxSpeed", &Pivot::maxSpeed);
    f.Field("dampTime", &Pivot::dampTime);
    f.Field("autoSpeed", &Pivot::autoSpeed);
}

void Pivot::Awake()
{
    dir = {SignOrPlus(autoSpeed.x), SignOrPlus(autoSpeed.y)};
}

void Pivot::OnPointerDown(engine::PointerEventData&)
{
    if (engine::Input::touchCount() <= 1)
        clickTime = engine::Time::GameTime();
    dragCounted_ = false;
}

// A press shorter than clickInterval pauses and a longer one resumes: 0.05 s against 0.07 sets
// `paused`, 0.2 s clears it. Without an idle speed there is nothing to pause, so the flag is left
// alone.
void Pivot::OnPointerUp(engine::PointerEventData&)
{
    if (engine::Input::touchCount() <= 1 && autoSpeed != glm::vec2(0.0f))
        paused = engine::Time::GameTime() - clickTime < clickInterval;
}

void Pivot::OnDrag(engine::PointerEventData& eventData)
{
    if (engine::Input::touchCount() > 1)
        return;
    paused = false;
    // With speed 20, k is about -0.35, so a delta of 10 gives about -3.5. Horizontal movement
    // feeds the y rotation and vertical movement the x rotation.
    const float k = speed * -engine::Mathf::PI / 180.0f;
    if (vertical) {
        rotSpeed.x = eventData.delta.y * k;
        dir.x = SignOrPlus(rotSpeed.x);
    }
    if (horizontal) {
        rotSpeed.y = eventData.delta.x * k;
        dir.y = SignOrPlus(rotSpeed.y);
    }
    dragging = true;
    // OnDrag runs many times in one press; the flag, cleared by OnPointerDown, keeps the tally to
    // one per press.
    if (!dragCounted_) {
        dragCounted_ = true;
        SessionTally::Add("pivot-drags");
    }
}

void Pivot::Update()
{
    if (paused)
        return;
    float x, y;
    if (dragging && engine::Input::touchCount() == 1) {
        x = rotSpeed.x;
        y = rotSpeed.y;
    } else {
        x = MathTools::AbsMax(rotSpeed.x, autoSpeed.y * dir.x);
        y = MathTools::AbsMax(rotSpeed.y, autoSpeed.x * dir.y);
    }
    transform()->Rotate(glm::vec3(x, y, 0.0f), engine::Transform::Space::World);
    // Per component, each with its own velocity state.
    for (int i = 0; i < 3; ++i)
        rotSpeed[i] = engine::Mathf::SmoothDamp(rotSpeed[i], 0.0f, rotVelocity[i], dampTime, maxSpeed,
                                                engine::Time::DeltaTime());
    // Cleared after use, so a frame without a new drag event takes the coasting branch even if the
    // finger is still down.
    dragging = false;
}

} // namespace korvan
