/*
 * Turns two recorded limb frames into one pose, blending each rotation with the help of both
 * angular velocities, then leaves the body kinematic so physics does not turn it.
 */
#include "replay/LimbSample.h"

#include <algorithm>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"
#include "replay/ReplayFunctions.h"

namespace korvan {

void LimbSample::Apply(const std::vector<LimbSample>& from, const std::vector<LimbSample>& to, float t,
                       float frametime, const std::vector<engine::Rigidbody*>& limbs)
{
    // With 12 bodies and samples for 10 and 11 limbs, the first 10 move; an empty list moves none.
    const size_t count = std::min({limbs.size(), from.size(), to.size()});
    for (size_t i = 0; i < count; ++i) {
        engine::Rigidbody* limb = limbs[i];
        limb->transform()->SetRotation(ReplayFunctions::Interpolate(from[i].rotation, from[i].angularVelocity,
                                                                    to[i].rotation, to[i].angularVelocity, t,
                                                                    frametime));
        limb->SetAngularVelocity(glm::vec3(0.0f));
        limb->SetKinematic(true);
    }
}

} // namespace korvan
