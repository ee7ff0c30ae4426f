/*
 * Turns the rider's speed into the opacity of a particle emitter. Update gathers whether a run is
 * on, whether the rider has crashed and the speed factor, and Step acts on those three values
 * alone. Awake must find the emitter first, as Step does nothing without one.
 */
#include "rider/StreakController.h"

#include <algorithm>

#include "core/SessionTally.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"

namespace korvan {

engine::Hook<bool()> StreakController::runPlaying;

void StreakController::Awake()
{
    pSystem = GetComponent<engine::ParticleSystem>();
    if (pSystem)
        currentColour = pSystem->main.startColor;
}

void StreakController::Update()
{
    Korvan* k = Korvan::Instance;
    SkateController* c = k ? k->movement() : nullptr;
    // A run or replay on screen, as the run state machine says; without one
    // (a scene of its own), while the rider's controller runs.
    const bool playing = runPlaying.IsSet() ? runPlaying() : (c && c->enabled());
    Step(playing, c && c->isCrashed(), c ? c->GetSpeedFactor() : 0.0f);
}

void StreakController::Step(bool playing, bool crashed, float s)
{
    if (!pSystem)
        return;
    if (crashed) {
        // Nothing in this class makes the object active again after a crash.
        gameObject()->SetActive(false);
        return;
    }
    float alpha = 0.0f;
    if (playing && s >= speedStart) {
        // Tallies one streak when the emitter starts, not one per frame.
        if (!pSystem->isPlaying()) {
            pSystem->Play();
            SessionTally::Add("streaks");
        }
        const float range = speedEnd - speedStart;
        // With the default fields, speed 0.75 gives t = 0.5 and alpha 0.5. A range of zero or less
        // counts as full strength, which avoids dividing by zero.
        const float t = range > 0.0f ? std::clamp((s - speedStart) / range, 0.0f, 1.0f) : 1.0f;
        alpha = alphaCurve.Evaluate(t) * maxAlpha;
    } else {
        if (!pSystem->isPlaying())
            return;
        pSystem->Stop();
    }
    engine::Color c = currentColour;
    c.a = alpha;
    pSystem->main.startColor = c;
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<StreakController>("StreakController"), true);
}

} // namespace korvan
