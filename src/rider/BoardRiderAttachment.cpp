/*
 * Copies the target's world pose in LateUpdate; without a target the node stays put.
 */
#include "rider/BoardRiderAttachment.h"

#include "engine/scene/Transform.h"

namespace korvan {

void BoardRiderAttachment::LateUpdate()
{
    if (target)
        transform()->SetPositionAndRotation(target->position(), target->rotation());
}

} // namespace korvan
