/*
 * Blends linearly between two alphas and writes the result to the canvas group found in OnInit, if
 * any.
 */
#include "ui/TweenGroupAlpha.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace korvan {

void TweenGroupAlpha::OnInit()
{
    target_ = GetComponent<engine::CanvasGroup>();
}

void TweenGroupAlpha::Apply(float value)
{
    // No clamping happens here: 0 to 1 at 1.1 passes 1.1 on.
    if (engine::CanvasGroup* group = target_.Get())
        group->SetAlpha(from + (to - from) * value);
}

} // namespace korvan
