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
    for (engine::Light* light : engine::GameObject::FindObjectsOfType<engine::Light>())
        light->shadowDistance = distance;
}

} // namespace korvan
