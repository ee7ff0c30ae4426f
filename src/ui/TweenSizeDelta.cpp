/*
 * Blends the size delta linearly between the two ends, unclamped, so a value past 1 overshoots;
 * without a RectTransform the step does nothing.
 */
#include "ui/TweenSizeDelta.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace korvan {

void TweenSizeDelta::OnInit()
{
    target_ = GetComponent<engine::RectTransform>();
}

void TweenSizeDelta::Apply(float value)
{
    if (engine::RectTransform* rect = target_.Get())
        rect->SetSizeDelta(from + (to - from) * value);
}

} // namespace korvan
