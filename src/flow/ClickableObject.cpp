/*
 * Turns a press and release of mouse button 0 on a collider into an event. Update judges the press
 * on the frame the button goes down, through OverScreenElement and Hits, and keeps the outcome in
 * pressed_ until the release, which has to pass a distance check and a second Hits.
 */
#include "flow/ClickableObject.h"

#include "engine/base/Ray.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PhysicsRaycaster.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"

#include <algorithm>
#include <vector>

#include <glm/geometric.hpp>

namespace korvan {

bool ClickableObject::Hits(const glm::vec2& screenPoint) const
{
    const engine::Camera* camera = engine::Camera::main();
    if (!camera)
        return false;
    const engine::Ray ray = camera->ScreenPointToRay(glm::vec3(screenPoint, 0.0f));
    engine::RaycastHit hit;
    // Trigger colliders count too, and nothing beyond the camera's far plane can be hit.
    if (!engine::Physics::Raycast(ray.origin, ray.direction, hit, camera->farClipPlane, engine::Physics::ALL_LAYERS,
                                  engine::QueryTriggerInteraction::Collide))
        return false;
    // A collider in front of this one, or one on a child object, makes this false.
    return hit.collider && hit.collider->gameObject() == gameObject();
}

bool ClickableObject::OverScreenElement(const glm::vec2& screenPoint)
{
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es)
        return false;
    engine::PointerEventData data(es);
    data.position = screenPoint;
    std::vector<engine::RaycastResult> hits;
    es->RaycastAll(data, hits);
    // Objects of the world that the event system also reaches are no
    // screen elements.
    return std::any_of(hits.begin(), hits.end(), [](const engine::RaycastResult& r) {
        return !dynamic_cast<const engine::PhysicsRaycaster*>(r.module);
    });
}

void ClickableObject::Update()
{
    const glm::vec2 at = engine::Input::mousePosition();
    // A screen element over the object takes the press.
    if (engine::Input::GetMouseButtonDown(0))
        pressed_ = !OverScreenElement(at) && Hits(at);
    if (pressed_ && engine::Input::GetMouseButtonDown(0))
        pressedAt_ = at;
    if (!pressed_ || !engine::Input::GetMouseButtonUp(0))
        return;
    // Cleared before the checks below, so a release that fails them still ends the press.
    pressed_ = false;
    engine::EventSystem* es = engine::EventSystem::current();
    const float threshold = es ? static_cast<float>(es->effectiveDragThreshold()) : 10.0f;
    // Only the two end points are compared, not the path between them. With a threshold of 10, a
    // release 6 across and 8 up from the press is exactly 10 away and still counts.
    if (glm::distance(at, pressedAt_) <= threshold && Hits(at))
        onClick.Invoke();
}

} // namespace korvan
