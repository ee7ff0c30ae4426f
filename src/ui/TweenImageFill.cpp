/*
 * Blends linearly between two fill amounts and writes the result to the image found in OnInit, if
 * any.
 */
#include "ui/TweenImageFill.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"

namespace korvan {

void TweenImageFill::OnInit()
{
    target_ = GetComponent<engine::Image>();
}

void TweenImageFill::Apply(float value)
{
    // From 0.2 to 1 at 0.5, the amount is 0.6.
    if (engine::Image* image = target_.Get())
        image->SetFillAmount(from + (to - from) * value);
}

} // namespace korvan
