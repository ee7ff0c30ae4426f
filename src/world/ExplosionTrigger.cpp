/*
 * Swaps a prop from intact to exploded when Explode is called, using the body that Awake looked
 * up, while OnEnable hides the effect again for the next use.
 */
#include "world/ExplosionTrigger.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "world/Vehicle.h"

namespace korvan {

void ExplosionTrigger::Awake()
{
    rbody = GetComponentInParent<engine::Rigidbody>(true);
}

void ExplosionTrigger::OnEnable()
{
    if (engine::GameObject* fx = FX.Get())
        fx->SetActive(false);
}

void ExplosionTrigger::Explode()
{
    if (engine::GameObject* fx = FX.Get())
        fx->SetActive(true);
    if (engine::GameObject* mesh = meshToHide.Get())
        mesh->SetActive(false);
    // Each part is optional: a prop without a body, mesh, effect or vehicle just skips that step.
    if (rbody) {
        rbody->SetKinematic(true);
        rbody->SetDetectCollisions(false);
    }
    if (Vehicle* vehicle = GetComponentInParent<Vehicle>(true))
        if (vehicle->colliderRoot)
            vehicle->colliderRoot->SetActive(false);
}

} // namespace korvan
