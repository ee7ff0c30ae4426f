/*
 * Pushes its body on request; the shot counts as spent only once a body is found.
 */
#include "course/ForceAffector.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace korvan {

void ForceAffector::Awake()
{
    rb = GetComponent<engine::Rigidbody>();
}

void ForceAffector::ApplyForce()
{
    if (hasFired && isOneShot)
        return;
    if (!rb)
        rb = GetComponent<engine::Rigidbody>();
    if (!rb)
        return;
    hasFired = true;
    // Forces do not move a kinematic body, so it is made dynamic first.
    if (rb->isKinematic())
        rb->SetKinematic(false);
    if (useRelativeForce)
        rb->AddRelativeForce(force, mode);
    else
        rb->AddForce(force, mode);
}

} // namespace korvan
