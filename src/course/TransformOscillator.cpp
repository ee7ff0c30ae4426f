/*
 * Drives a transform from a sine wave. Start fixes the time origin and the phase, then LateUpdate
 * turns the current time into a vector with ValueAt and writes it to the chosen target. The result
 * depends on time alone, not on the previous frame's value, so the motion does not drift.
 */
#include "course/TransformOscillator.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

namespace {

float Pick(bool driven, float value, float keep)
{
    return driven ? value : keep;
}

} // namespace

float TransformOscillator::time() const
{
    // Unscaled time counts from Start, while game time is used as it is, so scaled oscillators
    // with equal settings swing in step.
    return scaledTime ? engine::Time::GameTime() : engine::Time::UnscaledTime() - startRealTime_;
}

glm::vec3 TransformOscillator::ValueAt(float t) const
{
    // A full swing takes 2 / speed seconds. With speed 1, phase 0 and magnitude 1, t = 0.5 gives
    // the peak, offset + 0.5.
    const float s = std::sin((t * speed + phase) * 3.14159265358979f);
    return offset + direction() * (s * magnitude * 0.5f);
}

void TransformOscillator::Start()
{
    startRealTime_ = engine::Time::UnscaledTime();
    if (randomPhase)
        phase = engine::Random::Value();
}

void TransformOscillator::LateUpdate()
{
    const glm::vec3 v = ValueAt(time());
    engine::Transform* t = transform();
    switch (target) {
    case TransformOscillation::Scale: {
        const glm::vec3 s = t->localScale();
        t->SetLocalScale({Pick(x, v.x, s.x), Pick(y, v.y, s.y), Pick(z, v.z, s.z)});
        break;
    }
    case TransformOscillation::Rotation: {
        // The wave is in turns: 0.5 becomes 180 degrees.
        const glm::vec3 angles = v * 360.0f;
        const glm::vec3 now = local ? t->localEulerAngles() : t->eulerAngles();
        const glm::vec3 e{Pick(x, angles.x, now.x), Pick(y, angles.y, now.y), Pick(z, angles.z, now.z)};
        if (local)
            t->SetLocalEulerAngles(e);
        else
            t->SetEulerAngles(e);
        break;
    }
    case TransformOscillation::Position: {
        const glm::vec3 now = local ? t->localPosition() : t->position();
        const glm::vec3 p{Pick(x, v.x, now.x), Pick(y, v.y, now.y), Pick(z, v.z, now.z)};
        if (local)
            t->SetLocalPosition(p);
        else
            t->SetPosition(p);
        break;
    }
    }
}

} // namespace korvan
