/*
 * Sets the shadow distance of the scene's lights to the camera-to-target distance plus
 * extraDistance, using a cached light list.
 */
#include "rider/ShadowScaler.h"

#include <glm/geometric.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

void ShadowScaler::LateUpdate()
{
    if (!target || !sourceCamera)
        return;
    const float distance = glm::distance(sourceCamera->transform()->position(), target->position()) + extraDistance;
    // The counter starts at 0, so the first update with a target and camera fills the list; after
    // that it lasts 60 such updates.
    if (framesToLookup_ == 0) {
        lights_.clear();
        for (engine::Light* light : engine::GameObject::FindObjectsOfType<engine::Light>())
            lights_.emplace_back(light);
        framesToLookup_ = LIGHT_LOOKUP_FRAMES;
    }
    --framesToLookup_;
    for (const engine::Ref<engine::Light>& light : lights_)
        if (engine::Light* l = light.Get())
            l->shadowDistance = distance;
}

} // namespace korvan
