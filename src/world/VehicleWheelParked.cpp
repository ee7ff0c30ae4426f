#include "world/VehicleWheelParked.h"

#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

void VehicleWheelParked::FindParts()
{
    wheels = GetComponentsInChildren<engine::WheelCollider>(true);
    wheelMeshes.clear();
    for (engine::WheelCollider* w : wheels)
        wheelMeshes.push_back(w->transform()->Find("Mesh"));
    parentRigibody = GetComponentInParent<engine::Rigidbody>(true);
    COM = transform()->Find("COM");
}

void VehicleWheelParked::Awake()
{
    FindParts();
    // The marker's place in the body's own frame: the centre of mass is a
    // local point, and a prop is made wherever its pool stands.
    if (parentRigibody && COM)
        parentRigibody->SetCenterOfMass(parentRigibody->transform()->InverseTransformPoint(COM->position()));
}

void VehicleWheelParked::Start()
{
    for (engine::WheelCollider* w : wheels) {
        w->motorTorque = 0.0f;
        w->brakeTorque = PARKED_BRAKE_TORQUE;
    }
}

} // namespace korvan
