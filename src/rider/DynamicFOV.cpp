/*
 * On each LateUpdate, measures how far ahead of the camera the target lies and turns that depth
 * into a field of view held between two bounds.
 */
#include "rider/DynamicFOV.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/ActionCamera.h"
#include "rider/Lookat.h"

namespace korvan {

void DynamicFOV::Awake()
{
    if (!xForm)
        xForm = transform();
    myCamera = gameObject()->GetComponent<engine::Camera>();
    lookAt = gameObject()->GetComponent<Lookat>();
    // A target set beforehand wins; otherwise Lookat's target is copied once, here.
    if (!target && lookAt)
        target = lookAt->target;
}

float DynamicFOV::FieldOfViewAt(float depth) const
{
    // atan of the half height over the depth: negative behind the camera,
    // a right angle at zero depth.
    const float fov = depth == 0.0f ? 180.0f : ActionCamera::FramingAngle(fovHeight, depth);
    // With the default bounds, zero depth gives 180 and returns 65, while a negative angle from
    // behind returns 35.
    if (fov > maxFov)
        return maxFov;
    if (fov < minFov)
        return minFov;
    return fov;
}

void DynamicFOV::UpdatFieldOfView()
{
    if (!myCamera || !target || !xForm)
        return;
    const float d = glm::dot(target->position() - xForm->position(), xForm->forward());
    myCamera->fieldOfView = FieldOfViewAt(d);
}

void DynamicFOV::LateUpdate()
{
    UpdatFieldOfView();
}

} // namespace korvan
