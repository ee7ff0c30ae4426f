/*
 * Samples a gradient at the tween's value and writes the colour to the graphic found in OnInit, if
 * any.
 */
#include "ui/TweenGradient.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"

namespace korvan {

void TweenGradient::OnInit()
{
    target_ = GetComponent<engine::Graphic>();
}

void TweenGradient::Apply(float value)
{
    if (engine::Graphic* graphic = target_.Get())
        graphic->SetColor(gradient.Evaluate(value));
}

} // namespace korvan
