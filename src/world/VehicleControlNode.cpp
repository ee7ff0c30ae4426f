#include "world/VehicleControlNode.h"

#include "course/TriggerZone.h"
#include "engine/scene/Spline.h"
#include "engine/scene/Transform.h"

namespace korvan {

bool VehicleControlNode::CanSpawn(bool prewarm) const
{
    if (prewarm)
        return allowPrewarmSpawn && !prewarmAllocated;
    const TriggerZone* sensor = spawnSensor.Get();
    return respawnPoint && (!sensor || !sensor->isOccupied());
}

void VehicleControlNode::Clear(engine::Spline* path)
{
    prewarmAllocated = false;
    if (path)
        tf = path->GetNearestPointTFWorld(transform()->position());
}

} // namespace korvan
