/*
 * Combines pointer enter and exit events with the press state polled each frame and reports
 * changes through the shared setDown hook. The event handlers only record isOver_; Update does the
 * rest, storing where and when a press began and its latest position. A release is first tested as
 * a jump swipe on those stored values and then passed to SetDown.
 */
#include "ui/UISoftButton.h"

#include <cmath>

#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/Screen.h"
#include "ui/TweenSet.h"

namespace korvan {

engine::Hook<void(UISoftButton::InputKey, bool)> UISoftButton::setDown;

void UISoftButton::RegisterFields(engine::ComponentFields<UISoftButton>& f)
{
    engine::Graphic::RegisterFields(f);
    f.Field("input", &UISoftButton::input);
    f.Field("background", &UISoftButton::background);
}

void UISoftButton::OnPointerEnter(engine::PointerEventData&)
{
    isOver_ = true;
}

void UISoftButton::OnPointerExit(engine::PointerEventData&)
{
    isOver_ = false;
}

void UISoftButton::SetDown(bool down)
{
    // Only a change of state gets through, so repeated calls with the same value neither call the
    // hook again nor restart the background's tweens.
    if (isDown_ && !down) {
        isDown_ = false;
        setDown.Invoke(input, false);
        if (background)
            background->Hide();
    } else if (!isDown_ && down) {
        isDown_ = true;
        setDown.Invoke(input, true);
        if (background)
            background->Show();
    }
}

bool UISoftButton::IsJumpSwipe(glm::vec2 start, glm::vec2 end, float seconds, float screenHeight)
{
    const glm::vec2 d = end - start;
    const float length = glm::length(d);
    // A zero vector normalizes to zero: no direction, no swipe.
    const float dot = length > 0.0f ? d.y / length : 0.0f;
    // On a screen 1000 pixels high, a move of (30, 120) in 0.15 s has a dot of about 0.97 and
    // covers 0.12 of the height, so it is a swipe; the same move in 0.25 s is not.
    return dot > SWIPE_DOT && seconds < SWIPE_SECONDS && screenHeight > 0.0f &&
           d.y / screenHeight > SWIPE_SCREEN_FRACTION;
}

engine::Task UISoftButton::JumpDrag()
{
    setDown.Invoke(InputKey::Jump, true);
    co_await engine::NextFrame{};
    setDown.Invoke(InputKey::Jump, false);
}

void UISoftButton::Update()
{
    const bool touching = engine::Input::touchCount() > 0;
    const bool pressing = touching || engine::Input::GetMouseButton(0);
    const float now = engine::Time::UnscaledTime();
    if (pressing && isOver_) {
        const glm::vec2 p = touching ? engine::Input::GetTouch(0).position : engine::Input::mousePosition();
        // Stored on every held frame because the touch may be gone by the frame that handles the
        // release.
        lastDownPos_ = p;
        if (!isDown_) {
            startDownPos_ = p;
            downTime_ = now;
            SetDown(true);
        }
        return;
    }
    // Sliding off the area while still pressed also leads here, so it ends the press just as
    // lifting does, and the swipe is measured to the last position recorded inside.
    if (isDown_) {
        if (IsJumpSwipe(startDownPos_, lastDownPos_, now - downTime_, static_cast<float>(engine::Screen::height())))
            StartTask(JumpDrag());
        SetDown(false);
    }
}

void UISoftButton::OnDisable()
{
    // A button enabled again needs a new enter event before it can be pressed.
    isOver_ = false;
    if (isDown_ && setDown)
        SetDown(false);
    if (background)
        background->HideImmediate();
    engine::Graphic::OnDisable();
}

} // namespace korvan
