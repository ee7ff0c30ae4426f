/*
 * Eases the node from lastTargetRotation toward the target in each LateUpdate, stores the eased
 * rotation, and only then limits the node's local angles. The next step starts from the stored
 * rotation, not the limited one, so the limits do not hold back the smoothing.
 */
#include "rider/LookAtConstraint.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "core/SessionTally.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

void LookAtConstraint::Awake()
{
    if (!xForm)
        xForm = transform();
}

void LookAtConstraint::SetTarget(engine::Transform* target)
{
    if (target && target != target_.Get())
        SessionTally::Add("head.look-at");
    target_ = target;
    // Starting from the present pose keeps the head from jumping back to where an earlier target
    // left it.
    if (target && xForm)
        lastTargetRotation = xForm->rotation();
}

float LookAtConstraint::Limit(float angle, float low, float high)
{
    // With low 30 and high 45, 50 becomes 30, 300 becomes 315 and 330 passes. Exactly 180 meets
    // neither test and is returned as it is.
    if (angle > 180.0f && angle < 360.0f - high)
        return 360.0f - high;
    if (angle < 180.0f && angle > low)
        return low;
    return angle;
}

void LookAtConstraint::Step(float deltaTime)
{
    engine::Transform* target = target_.Get();
    if (!target || !xForm)
        return;
    // A head thrown as a ragdoll limb is the physics' to turn.
    if (const auto* body = xForm->gameObject()->GetComponent<engine::Rigidbody>(); body && !body->isKinematic())
        return;
    const glm::vec3 to = target->position() - xForm->position();
    const float length = glm::length(to);
    // At zero distance there is no direction, and the division below would give NaN.
    if (length <= 0.0f)
        return;
    targetVector = to / length;
    const glm::quat look = engine::Quaternion::LookRotation(targetVector, glm::vec3(0.0f, 1.0f, 0.0f));
    // The rate times the step is the share of the turn made now: 15 × 0.02 s is 0.3 of it.
    const glm::quat turned = engine::Quaternion::Slerp(lastTargetRotation, look, deltaTime * lookRate);
    xForm->SetRotation(turned);
    lastTargetRotation = turned;
    glm::vec3 e = xForm->localEulerAngles();
    // fmod keeps the sign of its input, so 360 is added before the second one: -30 becomes 330,
    // and 370 becomes 10. Limit relies on this range.
    auto wrap = [](float a) { return std::fmod(std::fmod(a, 360.0f) + 360.0f, 360.0f); };
    e = {wrap(e.x), wrap(e.y), wrap(e.z)};
    if (orientationXConstraint)
        e.x = Limit(e.x, minPitchAngle, maxPitchAngle);
    // Yaw and roll use one limit for both sides: with 80, the angle stays in 0..80 or 280..360.
    if (orientationYConstraint)
        e.y = Limit(e.y, maxYawAngle, maxYawAngle);
    if (orientationZConstraint)
        e.z = Limit(e.z, maxRollAngle, maxRollAngle);
    xForm->SetLocalEulerAngles(e);
}

void LookAtConstraint::LateUpdate()
{
    Step(engine::Time::DeltaTime());
}

} // namespace korvan
