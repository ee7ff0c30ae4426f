#pragma once

#include "engine/scene/Component.h"

namespace korvan {

// Deactivates its own object `delay` seconds of game time after each enable.
class TimedDisableOnEnable : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<TimedDisableOnEnable>& f)
    {
        f.Field("delay", &TimedDisableOnEnable::delay);
    }

    float delay = 2.0f;
    float endTime = 0.0f;

    void OnEnable() override;
    void Update() override;
};

} // namespace korvan
