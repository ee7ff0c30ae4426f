/*
 * Turns navigation moves into a speed per axis and lets Update carry the view along with it.
 * OnMove only changes the speeds; Update applies and decays them, adds the gamepad's direct offset
 * and writes both axes back in one call. Clicks and drags make this object the selected one, which
 * is where the input module sends its moves.
 */
#include "ui/ZindleScrollRect.h"

#include <algorithm>
#include <cmath>

#include "core/SessionTally.h"
#include "engine/ui/EventSystem.h"
#include "ui/Gamepad.h"

namespace korvan {

void ZindleScrollRect::OnMove(engine::AxisEventData& eventData)
{
    const glm::vec2 m = eventData.moveVector;
    // The step grows with the current speed: from rest, three full moves with no frame between
    // them give 0.1, 0.3 and 0.7. A full move back from 0.7 subtracts 0.8 and leaves -0.1, so it
    // can also reverse the scroll.
    if (horizontal())
        xSpeed += m.x * (std::fabs(xSpeed) + speedMultiplier);
    if (vertical())
        ySpeed += m.y * (std::fabs(ySpeed) + speedMultiplier);
}

void ZindleScrollRect::OnPointerClick(engine::PointerEventData&)
{
    if (engine::EventSystem* es = engine::EventSystem::current())
        es->SetSelectedGameObject(gameObject());
}

void ZindleScrollRect::OnBeginDrag(engine::PointerEventData& eventData)
{
    if (engine::EventSystem* es = engine::EventSystem::current())
        es->SetSelectedGameObject(gameObject());
    SessionTally::Add("zindle-scroll.drags");
    ScrollRect::OnBeginDrag(eventData);
}

void ZindleScrollRect::Update()
{
    const bool clamped = movementType() == MovementType::Clamped;
    if (horizontal()) {
        // A speed of 0.1 shifts the position by 0.01 this frame, and with the decay below by about
        // 0.1 in all. Both steps are per frame, not scaled by elapsed time.
        hPos = horizontalNormalizedPosition() + xSpeed * speedMultiplier;
        xSpeed *= 0.9f;
        if (clamped)
            hPos = std::clamp(hPos, 0.0f, 1.0f);
        float j = (Gamepad::GetAxis(Gamepad::D_PAD_X) * 0.75f + Gamepad::GetAxis(Gamepad::L_JOYSTICK_X)) *
                  JoystickSensitivity;
        // Ignores small stick noise: a stick value of 1 gives 0.0175 and a pad value of 1 gives
        // about 0.013, while a stick alone below about 0.57 does nothing.
        if (std::fabs(j) > 0.01f)
            hPos += j;
    }
    if (vertical()) {
        vPos = verticalNormalizedPosition() + ySpeed * speedMultiplier;
        ySpeed *= 0.9f;
        if (clamped)
            vPos = std::clamp(vPos, 0.0f, 1.0f);
        float j = (Gamepad::GetAxis(Gamepad::D_PAD_Y) * 0.75f + Gamepad::GetAxis(Gamepad::L_JOYSTICK_Y)) *
                  JoystickSensitivity;
        if (std::fabs(j) > 0.01f)
            vPos += j;
    }
    SetNormalizedPosition({hPos, vPos});
}

} // namespace korvan
