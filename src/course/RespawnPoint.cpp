/*
 * Checks the player's pelvis on each update and, once it has passed this marker, stores the marker
 * in lastTransform, which all markers share.
 */
#include "course/RespawnPoint.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

engine::Ref<engine::Transform> RespawnPoint::lastTransform;
engine::Hook<engine::Transform*()> RespawnPoint::playerPelvis;

void RespawnPoint::ResetRespawn(engine::Transform* defaultPosition)
{
    lastTransform = defaultPosition;
}

void RespawnPoint::Update()
{
    // An empty lastTransform arms this marker again; otherwise a marker already passed has nothing
    // more to do until it is disabled.
    if (!lastTransform)
        wasPast = false;
    else if (wasPast)
        return;
    engine::Transform* pelvis = playerPelvis();
    if (!pelvis)
        return;
    const glm::vec3 p = pelvis->position();
    const glm::vec3 marker = transform()->position();
    if (p.x < marker.x - xRange || p.x > marker.x + xRange)
        return;
    if (p.z >= marker.z && !wasPast) {
        lastTransform = transform();
        wasPast = true;
    }
}

void RespawnPoint::OnDisable()
{
    wasPast = false;
}

} // namespace korvan
