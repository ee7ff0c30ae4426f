/*
 * Splits a wheel's work over the component callbacks. Awake caches the collider, its friction
 * curves and the mesh, Start writes the vehicle's stiffness into those curves, Update handles
 * steering and the visible mesh, and FixedUpdate passes on the torques. Start and both updates do
 * nothing when the collider or the vehicle was not found.
 */
#include "world/VehicleWheel.h"

#include <algorithm>

#include "engine/base/Quaternion.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "world/Vehicle.h"

namespace korvan {

void VehicleWheel::Awake()
{
    myVehicle = GetComponentInParent<Vehicle>(true);
    wheel = GetComponent<engine::WheelCollider>();
    if (engine::Transform* m = transform()->Find("Mesh"))
        wheelMeshxForm = m;
    if (wheel) {
        forwardFriction = wheel->forwardFriction;
        sidewaysFriction = wheel->sidewaysFriction;
    }
}

void VehicleWheel::Start()
{
    if (!wheel || !myVehicle)
        return;
    // A wheel at exactly z = 0 counts as a rear wheel.
    const bool front = transform()->localPosition().z > 0.0f;
    forwardFriction.stiffness = front ? myVehicle->frontWheelForwardStiffness : myVehicle->rearWheelForwardStiffness;
    sidewaysFriction.stiffness = front ? myVehicle->frontWheelLateralStiffness : myVehicle->rearWheelLateralStiffness;
    wheel->forwardFriction = forwardFriction;
    wheel->sidewaysFriction = sidewaysFriction;
}

void VehicleWheel::SetWheelEnabled(bool enable)
{
    SetEnabled(enable);
    // Looks the collider up itself, so the switch also works before Awake has run.
    if (!wheel)
        wheel = GetComponent<engine::WheelCollider>();
    if (wheel)
        wheel->SetEnabled(enable);
}

void VehicleWheel::Update()
{
    if (!wheel || !wheel->enabled() || !myVehicle)
        return;
    if (steeringWheel)
        wheel->steerAngle = std::clamp(myVehicle->steeringAngle, -MAX_STEER, MAX_STEER);
    if (rotateWheelMesh && wheelMeshxForm) {
        glm::vec3 p;
        glm::quat q;
        wheel->GetWorldPose(p, q);
        // At the default rate of 30, a 0.02 s frame moves the mesh 0.6 of the way. Frames longer
        // than 1/30 s clamp to 1, so it never overshoots.
        const float k = std::clamp(wheelPoseLerpRate * engine::Time::DeltaTime(), 0.0f, 1.0f);
        const glm::vec3 here = wheelMeshxForm->position();
        wheelMeshxForm->SetPosition(here + (p - here) * k);
        wheelMeshxForm->SetRotation(engine::Quaternion::Slerp(wheelMeshxForm->rotation(), q, k));
    }
}

void VehicleWheel::FixedUpdate()
{
    if (!wheel || !myVehicle)
        return;
    // A crashed vehicle loses its brake as well as its drive.
    wheel->motorTorque = myVehicle->crashed ? 0.0f : myVehicle->motorTorque;
    wheel->brakeTorque = myVehicle->crashed ? 0.0f : myVehicle->brakeTorque;
}

} // namespace korvan
