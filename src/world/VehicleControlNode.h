#pragma once

#include "course/TriggerZone.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class Spline;
}

namespace korvan {

// A point of a traffic path: the speed and motor torque of the vehicles
// past it, a stop switch, and whether vehicles may be placed there (in the
// first burst of a run, or later as a respawn point while its sensor is
// free).
class VehicleControlNode : public engine::Component {
public:
    float targetVelocity = 5.0f;
    float motorTorque = 10.0f;
    bool respawnPoint = false;
    bool allowPrewarmSpawn = false;
    engine::Ref<TriggerZone> spawnSensor;
    bool stop = false;
    bool stopOnStart = false;
    bool prewarmAllocated = false;
    float tf = 0.0f;

    static void RegisterFields(engine::ComponentFields<VehicleControlNode>& f)
    {
        f.Field("targetVelocity", &VehicleControlNode::targetVelocity);
        f.Field("motorTorque", &VehicleControlNode::motorTorque);
        f.Field("respawnPoint", &VehicleControlNode::respawnPoint);
        f.Field("allowPrewarmSpawn", &VehicleControlNode::allowPrewarmSpawn);
        f.Field("spawnSensor", &VehicleControlNode::spawnSensor);
        f.Field("stop", &VehicleControlNode::stop);
        f.Method("StartNode", &VehicleControlNode::StartNode);
        f.Method("StopNode", &VehicleControlNode::StopNode);
    }

    float velocity() const { return stop ? 0.0f : targetVelocity; }
    bool CanSpawn(bool prewarm) const;
    // Not allocated, and `tf` refreshed: the parameter of the node's
    // `SplineObject` placement (on `path` when it names none), or else the
    // path parameter nearest the node.
    void Clear(engine::Spline* path);
    void StartNode() { stop = false; }
    void StopNode() { stop = true; }

    void Awake() override { stopOnStart = stop; }
    void OnDisable() override { stop = stopOnStart; }
};

} // namespace korvan
