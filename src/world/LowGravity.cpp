/*
 * Hangs the effect on the rider's spine, so its own position serves as the point whose height is
 * measured. UpdateEffect refreshes progression and the smoothed height first, because Force reads
 * both, then pushes the limbs equally. Natural expiry and cancelling share End, which undoes the
 * setup.
 */
#include "world/LowGravity.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/base/Mathf.h"
#include "engine/base/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Rider.h"
#include "world/CourseSteering.h"

namespace korvan {

void LowGravity::Awake()
{
    source = GetComponent<engine::AudioSource>();
}

void LowGravity::SetupEffect()
{
    if (ragdollLimbs.empty() && rider)
        ragdollLimbs = rider->GetComponentsInChildren<engine::Rigidbody>(false);
    if (rider && rider->middleSpine) {
        transform()->SetParent(rider->middleSpine, false);
        transform()->SetLocalPosition(glm::vec3(0.0f));
    }
    if (source)
        source->Play();
    // Extra angular drag damps the limbs' tumbling while they float; End sets it to 0.
    if (!isGhost)
        for (engine::Rigidbody* limb : ragdollLimbs)
            limb->SetAngularDrag(5.0f);
}

glm::vec3 LowGravity::Force() const
{
    const glm::vec3 here = transform()->position();
    const float dx = CoursePathPositionAt(here).x - here.x;
    const float side = dx > 0.0f ? 1.0f : dx < 0.0f ? -1.0f : 0.0f;
    // Lift fades with height: with maxHeight 3, a height of 1.5 gives half of liftForce, and from
    // 3 upwards none, so gravity takes over. A maxHeight of 0 or less also gives none.
    const float lift = maxHeight > 0.0f ? std::max(0.0f, 1.0f - heightValue / maxHeight) : 0.0f;
    const glm::vec3 force = glm::vec3(0.0f, 1.0f, 0.0f) * liftForce * lift + glm::vec3(0.0f, 0.0f, pushForce) +
                            glm::vec3(side, 0.0f, 0.0f) * centerForce;
    return force * liftCurve.Evaluate(progression);
}

void LowGravity::UpdateEffect()
{
    progression = ProgressNow();
    if (!isGhost) {
        const glm::vec3 here = transform()->position();
        engine::RaycastHit h;
        // A miss keeps the last hit, so the height is then measured to that older point.
        if (engine::Physics::Raycast(here, glm::vec3(0.0f, -1.0f, 0.0f), h))
            hit = h;
        heightValue = engine::Mathf::SmoothDamp(heightValue, glm::distance(here, hit.point), heightVelocity,
                                                heightDampTime);
        const glm::vec3 force = Force();
        // Acceleration mode ignores mass, so light and heavy limbs float alike.
        for (engine::Rigidbody* limb : ragdollLimbs)
            limb->AddForce(force, engine::ForceMode::Acceleration);
    }
    if (progression >= 1.0f)
        End();
}

void LowGravity::End()
{
    if (!isGhost)
        for (engine::Rigidbody* limb : ragdollLimbs)
            limb->SetAngularDrag(0.0f);
    if (source)
        source->Stop();
    transform()->SetParent(nullptr, true);
    gameObject()->SetActive(false);
    active = false;
}

} // namespace korvan
