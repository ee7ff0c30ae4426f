/*
 * Turns a time into a sine value in Apply and writes it as the node's height or into its scale.
 * LateUpdate chooses the clock.
 */
#include "rider/OscillatingMover.h"

#include <cmath>

#include "engine/base/Mathf.h"
#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/scene/Transform.h"

namespace korvan {

void OscillatingMover::Apply(float t)
{
    // Phase counts in half cycles. At speed 1, phase 0 and height 2, the value is 1 at 0.5 s and
    // -1 at 1.5 s.
    const float v = std::sin((t * speed + phase) * engine::Mathf::PI) * height * 0.5f;
    engine::Transform* x = transform();
    if (applyToScale) {
        x->SetLocalScale(glm::vec3(v) + posOffset);
    } else if (useLocalSpace) {
        const glm::vec3 p = x->localPosition();
        x->SetLocalPosition(glm::vec3(p.x, v, p.z) + posOffset);
    } else {
        const glm::vec3 p = x->position();
        x->SetPosition(glm::vec3(p.x, v, p.z) + posOffset);
    }
}

void OscillatingMover::Start()
{
    startTime_ = engine::Time::UnscaledTime();
    // This first placement uses the configured phase; a random one takes effect from the next
    // Apply.
    Apply(useUnscaledTime ? 0.0f : engine::Time::GameTime());
    if (randomPhase)
        phase = engine::Random::Value();
}

void OscillatingMover::LateUpdate()
{
    // Unscaled time is counted from Start, while game time is used as it is.
    Apply(useUnscaledTime ? engine::Time::UnscaledTime() - startTime_ : engine::Time::GameTime());
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<OscillatingMover>("OscillatingMover"), true);
}

} // namespace korvan
