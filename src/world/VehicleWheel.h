#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/WheelCollider.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

class Vehicle;

// One wheel of a traffic vehicle: hands the vehicle's torques to its wheel
// collider every physics step, steers a front wheel, and keeps the visible
// wheel (child "Mesh") on the collider's pose.
class VehicleWheel : public engine::Component {
public:
    static constexpr float MAX_STEER = 45.0f;

    Vehicle* myVehicle = nullptr;
    engine::WheelCollider* wheel = nullptr;
    engine::Transform* wheelMeshxForm = nullptr;
    bool rotateWheelMesh = true;
    bool steeringWheel = false;
    float wheelPoseLerpRate = 30.0f;
    engine::WheelFrictionCurve forwardFriction;
    engine::WheelFrictionCurve sidewaysFriction;

    static void RegisterFields(engine::ComponentFields<VehicleWheel>& f)
    {
        f.Field("rotateWheelMesh", &VehicleWheel::rotateWheelMesh);
        f.Field("steeringWheel", &VehicleWheel::steeringWheel);
        f.Field("wheelPoseLerpRate", &VehicleWheel::wheelPoseLerpRate);
    }

    void SetWheelEnabled(bool enable);

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
};

} // namespace korvan
