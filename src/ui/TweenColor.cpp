/*
 * Writes a blend of two colours to the graphic found in OnInit; without a graphic, Apply does
 * nothing.
 */
#include "ui/TweenColor.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"

namespace korvan {

void TweenColor::OnInit()
{
    target_ = GetComponent<engine::Graphic>();
}

void TweenColor::Apply(float value)
{
    // Values outside 0 to 1 overshoot: a channel going from 0.2 to 0.6 reaches 0.64 at 1.1.
    if (engine::Graphic* graphic = target_.Get())
        graphic->SetColor(engine::Color::LerpUnclamped(from, to, value));
}

} // namespace korvan
