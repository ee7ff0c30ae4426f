/*
 * Adds a small turn to the object's local rotation on each update, scaled by the time step.
 */
#include "course/RotateEffect.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

void RotateEffect::Awake()
{
    if (randomStart) {
        engine::Transform* t = transform();
        // One random number scales all three axes, so the start lies between no turn and one
        // second's worth of rotation.
        t->SetLocalRotation(t->localRotation() * engine::detail::EulerDegreesToQuat(rotation * engine::Random::Value()));
    }
}

void RotateEffect::Update()
{
    engine::Transform* t = transform();
    t->SetLocalRotation(t->localRotation() * engine::detail::EulerDegreesToQuat(rotation * engine::Time::DeltaTime()));
}

} // namespace korvan
