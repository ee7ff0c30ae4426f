#pragma once

#include "engine/animation/AnimationCurve.h"
#include "engine/base/Color.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class ParticleSystem;
}

namespace korvan {

// Speed streaks: an emitter (on the follow camera's streak pivot) whose
// alpha rises with the player's speed factor between speedStart and
// speedEnd while the run is on; it hides itself once the player crashes.
class StreakController : public engine::Component {
public:
    float speedStart = 0.5f;
    float speedEnd = 1.0f;
    float maxAlpha = 1.0f;
    engine::AnimationCurve alphaCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    engine::ParticleSystem* pSystem = nullptr;
    engine::Color currentColour = engine::Color::White();

    static void RegisterFields(engine::ComponentFields<StreakController>& f)
    {
        f.Field("speedStart", &StreakController::speedStart);
        f.Field("speedEnd", &StreakController::speedEnd);
        f.Field("maxAlpha", &StreakController::maxAlpha);
        f.Field("alphaCurve", &StreakController::alphaCurve);
    }

    // A run or replay is in progress (installed by the run state machine).
    static engine::Hook<bool()> runPlaying;

    // One frame: `playing` (a run on screen), `crashed`, the speed factor.
    void Step(bool playing, bool crashed, float speedFactor);

    void Awake() override;
    void Update() override;
};

} // namespace korvan
