/*
 * Scales three axis speeds by the frame's duration, so the spin rate doesn't depend on the frame
 * rate.
 */
#include "course/Rotator.h"

#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

void Rotator::Update()
{
    const float d = useUnscaledTime ? engine::Time::UnscaledDeltaTime() : engine::Time::DeltaTime();
    transform()->Rotate(glm::vec3(xRotationSpeed, yRotationSpeed, zRotationSpeed) * d);
}

} // namespace korvan
