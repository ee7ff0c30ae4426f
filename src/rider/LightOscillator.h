#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// Pulses the light on its object between two intensities with game time.
class LightOscillator : public engine::Component {
public:
    float minIntensity = 0.0f;
    float maxIntensity = 1.0f;
    float speed = 1.0f;

    static void RegisterFields(engine::ComponentFields<LightOscillator>& f)
    {
        f.Field("minIntensity", &LightOscillator::minIntensity);
        f.Field("maxIntensity", &LightOscillator::maxIntensity);
        f.Field("speed", &LightOscillator::speed);
    }

    void Update() override;
};

} // namespace korvan
