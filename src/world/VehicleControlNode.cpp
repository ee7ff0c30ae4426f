#include "world/VehicleControlNode.h"

#include "core/SplineObject.h"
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
    // The parameter the node's placement on the path gives; a node placed
    // by hand is looked up on the path instead.
    if (SplineObject* placement = GetComponent<SplineObject>()) {
        if (!placement->path.Get() && path)
            placement->path = engine::Ref<engine::Spline>(path);
        tf = placement->GetTF();
    } else if (path) {
        tf = path->GetNearestPointTFWorld(transform()->position());
    }
}

} // namespace korvan
