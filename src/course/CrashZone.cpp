/*
 * Passes trigger entries to the installed hook until one call returns true, so refused colliders
 * leave the zone armed; disabling it arms it again.
 */
#include "course/CrashZone.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"

namespace korvan {

engine::Hook<bool(engine::Collider&, CrashType, engine::GameObject*)> CrashZone::crashRider;

void CrashZone::OnTriggerEnter(engine::Collider& other)
{
    if (hasFired)
        return;
    if (crashRider.InvokeOr(false, other, crashType, gameObject()))
        hasFired = true;
}

void CrashZone::OnDisable()
{
    hasFired = false;
}

} // namespace korvan
