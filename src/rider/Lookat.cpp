/*
 * Points xForm, or its own node when none was set, and leaves it alone while there is no target.
 */
#include "rider/Lookat.h"

#include "engine/scene/Transform.h"

namespace korvan {

void Lookat::Awake()
{
    if (!xForm)
        xForm = transform();
}

void Lookat::Aim()
{
    if (!target || !xForm)
        return;
    xForm->LookAt(useOffset ? target->position() + offset : target->position());
}

void Lookat::OnEnable()
{
    Aim();
}

void Lookat::LateUpdate()
{
    Aim();
}

} // namespace korvan
