/*
 * Pushes the caught repellables out of the sphere at each physics step. Repellables enter and
 * leave the list themselves; ApplyPush calls ApplyActivePush on each, which reads the sphere and
 * force back through the item's own handle.
 */
#include "world/PowerupPush.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"
#include "world/Repellable.h"

namespace korvan {

void PowerupPush::OnPowerupAwake()
{
    sphereCollider = GetComponent<engine::SphereCollider>();
    items.clear();
    items.reserve(10);
}

void PowerupPush::AddItem(Repellable* r)
{
    // The duplicate check keeps an object from being pushed twice in one step.
    if (r && std::find(items.begin(), items.end(), r) == items.end())
        items.push_back(r);
}

void PowerupPush::RemoveItem(Repellable* r)
{
    std::erase(items, r);
}

void PowerupPush::FixedUpdate()
{
    ApplyPush();
}

void PowerupPush::ApplyPush()
{
    if (!sphereCollider)
        return;
    // A copy: an item switched off by its own push leaves the list.
    const std::vector<Repellable*> pushed = items;
    for (Repellable* item : pushed)
        item->ApplyActivePush();
}

void Repellable::ApplyActivePush()
{
    PowerupPush* push = activePush.Get();
    if (!push || !push->sphereCollider || !rb)
        return;
    engine::SphereCollider& sphere = *push->sphereCollider;
    engine::Transform* t = sphere.transform();
    const glm::vec3 centre = t->TransformPoint(sphere.center());
    const glm::vec3 scale = t->lossyScale();
    // The largest absolute axis scale counts: a radius of 2 under scale (1, 3, -4) becomes 8.
    const float radius = sphere.radius() * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    rb->AddExplosionForce(push->explosionForce, centre, radius, upModifier(), engine::ForceMode::Acceleration);
    glm::vec3 away = rb->position() - centre;
    const float len = glm::length(away);
    // A body at the very centre has no direction; the zero vector avoids dividing by zero and
    // gives no torque.
    away = len > 1e-6f ? away / len : glm::vec3(0.0f);
    // The axis is horizontal and at right angles to the throw: away = (1, 0, 0) gives (0, 0, -1),
    // and so a torque of (0, 0, 5).
    const glm::vec3 axis = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), away);
    rb->AddTorque(axis * PowerupPush::TORQUE, engine::ForceMode::Acceleration);
}

} // namespace korvan
