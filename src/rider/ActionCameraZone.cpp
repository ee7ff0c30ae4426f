/*
 * Counts the rider's colliders inside a trigger volume and hands the action camera a fixed point
 * on the first entry, then releases it when the count returns to zero. Entry and exit use the same
 * layer filter, which keeps the count balanced.
 */
#include "rider/ActionCameraZone.h"

#include "core/SessionTally.h"
#include "engine/base/LayerMask.h"
#include "engine/physics/Collider.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/ActionCamera.h"
#include "rider/Korvan.h"

namespace korvan {

namespace {

// The comma expression yields true after registering, so the registration runs as this constant is
// initialized.
const bool registeredByName = (engine::ComponentRegistry::Register<ActionCameraZone>("ActionCameraZone"), true);

} // namespace

void ActionCameraZone::Awake()
{
    // A zone made from a template stands its camera on its child "ZonePoint".
    if (!zonePoint)
        if (engine::Transform* point = transform()->Find(ZONE_POINT))
            zonePoint = point;
    korvanLayer = engine::LayerMask::NameToLayer(Korvan::LAYER_KORVAN);
    riderLayer = engine::LayerMask::NameToLayer(Korvan::LAYER_RIDER);
}

void ActionCameraZone::OnEnable()
{
    // Each enabling starts from an empty zone, whatever count was left before.
    enterCount = 0;
}

bool ActionCameraZone::Counts(const engine::Collider& other) const
{
    const int layer = other.gameObject()->layer();
    // The check for zero or more keeps an unresolved layer of -1 from matching.
    return layer >= 0 && (layer == korvanLayer || layer == riderLayer);
}

void ActionCameraZone::OnTriggerEnter(engine::Collider& other)
{
    if (!Counts(other))
        return;
    enterCount += 1;
    // Later colliders only raise the count, so the camera is not placed again.
    if (enterCount <= 1 && ActionCamera::Instance) {
        ActionCamera::Instance->SetActionPoint(zonePoint, this);
        SessionTally::Add("camera-zones");
    }
}

void ActionCameraZone::OnTriggerExit(engine::Collider& other)
{
    if (!Counts(other))
        return;
    enterCount -= 1;
    if (enterCount <= 0 && ActionCamera::Instance)
        ActionCamera::Instance->ExitActionZone(this);
}

} // namespace korvan
