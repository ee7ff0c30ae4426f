/*
 * Casts a single ray down from the object as it starts, moves it to the hit plus its offset, then
 * disables the component whether or not anything was hit.
 */
#include "course/GroundOffset.h"

#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

void GroundOffset::Start()
{
    _offset = offset;
    engine::Physics::SyncTransforms();
    engine::RaycastHit hit;
    // The raised origin lets an object resting exactly on the ground still hit it.
    const glm::vec3 from = transform()->position() + glm::vec3(0.0f, RAY_OFFSET, 0.0f);
    if (engine::Physics::Raycast(from, glm::vec3(0.0f, -1.0f, 0.0f), hit))
        transform()->SetPosition(hit.point + glm::vec3(0.0f, GetOffset(offset), 0.0f));
    SetEnabled(false);
}

} // namespace korvan
