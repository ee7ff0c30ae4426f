#include "rider/PhysicsTools.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace korvan {

void PhysicsTools::SetLimbState(engine::Rigidbody* limb, bool kinematic, const glm::vec3& velocity, bool collision,
                                bool interpolate)
{
    if (!limb)
        return;
    limb->SetInterpolation(interpolate ? engine::RigidbodyInterpolation::Interpolate
                                       : engine::RigidbodyInterpolation::None);
    limb->SetDetectCollisions(collision);
    // The limb's own collider, looked up on its object: once switched off
    // it has left the body, which then lists no collider to switch back on.
    if (auto* collider = limb->GetComponent<engine::Collider>())
        collider->SetEnabled(collision);
    limb->SetVelocity(velocity);
    limb->SetKinematic(kinematic);
    // A body made free takes the velocity it was given while kinematic.
    if (!kinematic)
        limb->SetVelocity(velocity);
}

void PhysicsTools::SetLimbState(std::span<engine::Rigidbody* const> limbs, bool kinematic, const glm::vec3& velocity,
                                bool collision, bool interpolate)
{
    for (engine::Rigidbody* limb : limbs)
        SetLimbState(limb, kinematic, velocity, collision, interpolate);
}

} // namespace korvan
