/*
 * Turns a pointer position into at most one physics hit and appends it to the caller's list,
 * leaving the list untouched when there is no camera or no hit.
 */
#include "engine/ui/PhysicsRaycaster.h"

#include "engine/base/Ray.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"

namespace engine {

Camera* PhysicsRaycaster::eventCamera() const
{
    if (Camera* own = GetComponent<Camera>())
        return own;
    return Camera::main();
}

void PhysicsRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results)
{
    const Camera* camera = eventCamera();
    if (!camera)
        return;
    const Ray ray = camera->ScreenPointToRay(glm::vec3(eventData.position, 0.0f));
    RaycastHit hit;
    // The ray ends at the camera's far plane, so nothing beyond what the camera can draw takes the
    // pointer. Triggers count as hits.
    if (!Physics::Raycast(ray.origin, ray.direction, hit, camera->farClipPlane, eventMask,
                          QueryTriggerInteraction::Collide) ||
        !hit.collider)
        return;
    RaycastResult r;
    r.gameObject = hit.collider->gameObject();
    r.module = this;
    r.distance = hit.distance;
    r.canvasRank = canvasRank();
    r.screenPosition = eventData.position;
    results.push_back(r);
}

} // namespace engine
