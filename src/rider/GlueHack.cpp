/*
 * Overwrites the node's local position and rotation with zero and identity in LateUpdate, leaving
 * its scale as it is.
 */
#include "rider/GlueHack.h"

#include "engine/scene/Transform.h"

namespace korvan {

void GlueHack::LateUpdate()
{
    transform()->SetLocalPosition(glm::vec3(0.0f));
    transform()->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<GlueHack>("GlueHack"), true);
}

} // namespace korvan
