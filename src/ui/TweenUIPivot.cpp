/*
 * Blends a rectangle's pivot between two points on the RectTransform cached at init.
 */
#include "ui/TweenUIPivot.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace korvan {

void TweenUIPivot::OnInit()
{
    target_ = GetComponent<engine::RectTransform>();
}

void TweenUIPivot::Apply(float value)
{
    // An overshooting value such as 1.2 stops exactly at toPivot.
    float v = std::clamp(value, 0.0f, 1.0f);
    if (engine::RectTransform* rect = target_.Get())
        rect->SetPivot(fromPivot + (toPivot - fromPivot) * v);
}

} // namespace korvan
