#pragma once

#include "engine/animation/AnimationCurve.h"
#include "world/Powerup.h"

namespace korvan {

// The resize powerup: a trigger on the "PowerupResize" layer; the resizable
// objects it touches shrink by `scale` over `time` seconds along
// `resizeCurve`.
class PowerupResize : public Powerup {
public:
    float scale = 1.0f;
    engine::AnimationCurve resizeCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    float time = 1.0f;

    static void RegisterFields(engine::ComponentFields<PowerupResize>& f)
    {
        Powerup::RegisterFields(f);
        f.Field("scale", &PowerupResize::scale);
        f.Field("time", &PowerupResize::time);
    }
};

} // namespace korvan
