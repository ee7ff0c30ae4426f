#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// A marker for a point of a route, with the speed and torque wanted there
// and whether a mover may appear at it; routes read them, nothing runs.
class PathNode : public engine::Component {
public:
    float targetVelocity = 5.0f;
    float motorTorque = 10.0f;
    bool disableSpawn = false;
    bool occupied = false;

    static void RegisterFields(engine::ComponentFields<PathNode>& f)
    {
        f.Field("targetVelocity", &PathNode::targetVelocity);
        f.Field("motorTorque", &PathNode::motorTorque);
        f.Field("disableSpawn", &PathNode::disableSpawn);
        f.Field("occupied", &PathNode::occupied);
    }
};

} // namespace korvan
