/*
 * Publishes itself as the shared instance that pickups add their nodes to, and turns those nodes
 * every frame.
 */
#include "world/PickupGlobalRotator.h"

#include "engine/base/Time.h"
#include "engine/scene/Transform.h"

namespace korvan {

PickupGlobalRotator* PickupGlobalRotator::instance = nullptr;

void PickupGlobalRotator::Awake()
{
    instance = this;
}

void PickupGlobalRotator::OnDestroy()
{
    // A newer rotator may have taken over the instance, which must then stay.
    if (instance == this)
        instance = nullptr;
}

void PickupGlobalRotator::Update()
{
    const float degrees = rate * engine::Time::DeltaTime();
    for (auto& ref : xForms)
        if (engine::Transform* t = ref.Get())
            t->Rotate(glm::vec3(0.0f, 1.0f, 0.0f), degrees, engine::Transform::Space::Self);
}

} // namespace korvan
