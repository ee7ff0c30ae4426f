/*
 * Picks, once per frame, the nearest collider in front of the rider and passes its transform to
 * the look-at constraint beside this component. Awake gathers the constraint and the controller
 * above, whose forward direction decides what counts as in front; without a controller nothing is
 * chosen. Scan compares its choice with the previous one and calls the constraint only on a
 * change.
 */
#include "rider/RiderLookAt.h"

#include <limits>

#include <glm/geometric.hpp>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/ILookAtConstraint.h"
#include "rider/SkateController.h"

namespace korvan {

void RiderLookAt::Awake()
{
    xForm = transform();
    controller = GetComponentInParent<SkateController>(true);
    lookAt = GetComponent<ILookAtConstraint>();
}

void RiderLookAt::Update()
{
    // The scan runs every frame while the object is active.
    Scan();
}

void RiderLookAt::SetActive(bool isActive)
{
    active = isActive;
    if (!isActive && lookAt)
        lookAt->ClearTarget();
}

void RiderLookAt::Scan()
{
    const glm::vec3 origin = xForm->position();
    const int found = engine::Physics::OverlapSphereNonAlloc(origin + glm::vec3(0.0f, SCAN_HEIGHT, 0.0f),
                                                             MaxScanDistance, hitBuffer, layerOfInterest.value);
    engine::Transform* chosen = nullptr;
    if (found > 0 && controller) {
        const glm::vec3 forward = controller->transform()->forward();
        float best = std::numeric_limits<float>::infinity();
        for (int i = 0; i < found && i < HIT_BUFFER_SIZE; ++i) {
            engine::Collider* hit = hitBuffer[static_cast<size_t>(i)];
            hitBuffer[static_cast<size_t>(i)] = nullptr;
            if (!hit)
                continue;
            const glm::vec3 offset = hit->transform()->position() - origin;
            const float distance = glm::length(offset);
            // Testing for zero distance first keeps the division valid. A positive dot product
            // means less than 90 degrees off the forward direction: forward (0, 0, 1) and offset
            // (3, 0, 4) give 0.8 and pass.
            if (distance <= 0.0f || glm::dot(forward, offset / distance) <= 0.0f)
                continue;
            if (distance < best) {
                best = distance;
                chosen = hit->transform();
            }
        }
    }
    // Leaves no collider pointers in the buffer between frames.
    for (int i = 0; i < HIT_BUFFER_SIZE; ++i)
        hitBuffer[static_cast<size_t>(i)] = nullptr;
    if (chosen == closest)
        return;
    closest = chosen;
    if (!lookAt)
        return;
    if (closest)
        lookAt->SetTarget(closest);
    else
        lookAt->ClearTarget();
}

} // namespace korvan
