#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"

namespace korvan {

// A developer's readout on the HUD: the rider's speed factor, the board's
// slope, the course seed and the rider's current section. Shown in debug
// builds only (a release build deactivates it when it wakes).
class UIDebug : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<UIDebug>& f)
    {
        f.Field("speedFactor", &UIDebug::speedFactor)
            .Field("time", &UIDebug::time)
            .Field("slope", &UIDebug::slope)
            .Field("seed", &UIDebug::seed)
            .Field("sectionName", &UIDebug::sectionName);
    }

#ifdef NDEBUG
    static constexpr bool SHOWN = false;
#else
    static constexpr bool SHOWN = true;
#endif

    engine::Ref<engine::Text> speedFactor;
    // Never written.
    engine::Ref<engine::Text> time;
    engine::Ref<engine::Text> slope;
    engine::Ref<engine::Text> seed;
    engine::Ref<engine::Text> sectionName;

    void Awake() override;
    void Update() override;
};

} // namespace korvan
