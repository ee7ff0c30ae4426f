/*
 * Keeps a list of the bodies inside the trigger, filled and emptied by the enter and exit events,
 * and pushes each of them every physics step.
 */
#include "course/ForceZone.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

namespace {

// Null for a collider on a child object, so such parts neither add nor remove their body.
engine::Rigidbody* OwnBody(engine::Collider& c)
{
    engine::Rigidbody* body = c.attachedRigidbody();
    return body && body->gameObject() == c.gameObject() ? body : nullptr;
}

} // namespace

void ForceZone::OnTriggerEnter(engine::Collider& other)
{
    engine::Rigidbody* body = OwnBody(other);
    if (!body)
        return;
    // A body with several colliders enters several times but is listed once, so it is pushed once
    // per step.
    for (const auto& e : entities)
        if (e.Get() == body)
            return;
    entities.emplace_back(body);
}

void ForceZone::OnTriggerExit(engine::Collider& other)
{
    engine::Rigidbody* body = OwnBody(other);
    if (!body)
        return;
    std::erase_if(entities, [body](const engine::Ref<engine::Rigidbody>& e) { return e.Get() == body; });
}

void ForceZone::FixedUpdate()
{
    const glm::vec3 world = transform()->rotation() * force;
    for (const auto& e : entities)
        if (e)
            e->AddForce(world, engine::ForceMode::Force);
}

void ForceZone::OnDisable()
{
    entities.clear();
}

} // namespace korvan
