#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace korvan {

class WorldSection;

// A marker in a course section where the weather goes on or off.
class EnvironmentParticlesFlipper : public engine::Component {
public:
    enum class FlipperState : int32_t { None = 0, Activate = 1, Deactivate = 2 };

    float z = 0.0f;
    FlipperState state = FlipperState::None;
    engine::Ref<WorldSection> section;

    static void RegisterFields(engine::ComponentFields<EnvironmentParticlesFlipper>& f)
    {
        f.Field("state", &EnvironmentParticlesFlipper::state);
    }

    void OnEnable() override;
    void OnDestroy() override;
};

} // namespace korvan
