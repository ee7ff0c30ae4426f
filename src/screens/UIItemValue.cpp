/*
 * Eases a displayed whole number toward whatever the subclass's GetValue returns. Tick polls that
 * source, announces a changed target through Updated, and moves a float counter whose truncated
 * value is shown. Enabling and SetValueImmediate bypass the easing by setting the counter, shown
 * value and target together.
 */
#include "screens/UIItemValue.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/base/Mathf.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "ui/Translation.h"

namespace korvan {

void UIItemValue::Awake()
{
    if (!animateChanges)
        return;
    animator = gameObject()->GetComponentInChildren<engine::Animator>(true);
    // The search includes this object itself, but only an animator on a child counts as the one
    // for the change display.
    if (animator && animator->gameObject() == gameObject())
        animator = nullptr;
    if (animator)
        deltaText = animator->gameObject()->GetComponentInChildren<engine::Text>(true);
}

void UIItemValue::Refresh(int32_t value)
{
    if (UIText)
        UIText->SetText(std::to_string(value));
}

void UIItemValue::Animate(int32_t delta)
{
    if (deltaText)
        deltaText->SetText(Translation::FormatText(delta > 0 ? "+{0}" : "{0}", {delta}));
    if (animator)
        animator->SetTrigger(delta > 0 ? "Add" : "Subtract");
}

void UIItemValue::SetValueImmediate(int32_t value)
{
    if (value == currentValue)
        return;
    currentValue = value;
    targetValue = value;
    valueCounter = static_cast<float>(value);
    Refresh(value);
    Updated();
}

void UIItemValue::AnimateImmediate(int32_t value)
{
    if (animateChanges)
        Animate(value);
}

void UIItemValue::OnEnable()
{
    Enabled();
    // Read after Enabled, so a subclass has finished its setup before its value is taken.
    int32_t v = GetValue();
    valueCounter = static_cast<float>(v);
    currentValue = v;
    targetValue = v;
    dampVelocity = 0.0f;
    Refresh(v);
}

void UIItemValue::OnDisable()
{
    Disabled();
}

void UIItemValue::Update()
{
    Tick(engine::Time::FixedDeltaTime());
}

void UIItemValue::Tick(float step)
{
    int32_t t = GetValue();
    if (t != targetValue) {
        // A negative target means the source had no value yet; going from -1 to 250 must not play
        // as a gain of 251.
        if (targetValue >= 0 && animateChanges)
            Animate(t - targetValue);
        targetValue = t;
        Updated();
    }
    if (targetValue == currentValue)
        return;
    float target = static_cast<float>(targetValue);
    valueCounter = engine::Mathf::SmoothDamp(valueCounter, target, dampVelocity, dampSpeed,
                                             std::numeric_limits<float>::infinity(), step);
    // Snapping lets a rising count arrive: at 99.8 on the way to 100, truncation alone would still
    // show 99.
    if (std::fabs(valueCounter - target) <= VALUE_THRESHOLD) {
        valueCounter = target;
        dampVelocity = 0.0f;
    }
    int32_t whole = static_cast<int32_t>(std::trunc(valueCounter));
    if (whole != currentValue) {
        currentValue = whole;
        Refresh(whole);
    }
}

} // namespace korvan
