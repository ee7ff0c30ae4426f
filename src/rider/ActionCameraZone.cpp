#include "rider/ActionCameraZone.h"

#include "engine/base/LayerMask.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "rider/ActionCamera.h"
#include "rider/Korvan.h"

namespace korvan {

void ActionCameraZone::Awake()
{
    korvanLayer = engine::LayerMask::NameToLayer(Korvan::LAYER_KORVAN);
    riderLayer = engine::LayerMask::NameToLayer(Korvan::LAYER_RIDER);
}

void ActionCameraZone::OnEnable()
{
    enterCount = 0;
}

bool ActionCameraZone::Counts(const engine::Collider& other) const
{
    const int layer = other.gameObject()->layer();
    return layer >= 0 && (layer == korvanLayer || layer == riderLayer);
}

void ActionCameraZone::OnTriggerEnter(engine::Collider& other)
{
    if (!Counts(other))
        return;
    enterCount += 1;
    if (enterCount <= 1 && ActionCamera::Instance)
        ActionCamera::Instance->SetActionPoint(zonePoint, this);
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
