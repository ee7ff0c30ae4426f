/*
 * Turns presses into static events shared by the buttons, with direction choosing the slow or fast
 * pair and buttonDown remembering an unfinished press.
 */
#include "rider/TimeControlButton.h"

namespace korvan {

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<TimeControlButton>("TimeControlButton"), true);
} // namespace

engine::Event<> TimeControlButton::onSlowButtonDown;
engine::Event<> TimeControlButton::onSlowButtonUp;
engine::Event<> TimeControlButton::onFastButtonDown;
engine::Event<> TimeControlButton::onFastButtonUp;

void TimeControlButton::OnPointerDown()
{
    if (direction == Direction::Fast)
        onFastButtonDown.Invoke();
    else
        onSlowButtonDown.Invoke();
    buttonDown = true;
}

void TimeControlButton::OnPointerUp()
{
    if (direction == Direction::Fast)
        onFastButtonUp.Invoke();
    else
        onSlowButtonUp.Invoke();
    buttonDown = false;
}

void TimeControlButton::OnDisable()
{
    // A button disabled while held raises its release here, as otherwise the listening controller
    // would keep slowing or speeding up.
    if (buttonDown)
        OnPointerUp();
}

} // namespace korvan
