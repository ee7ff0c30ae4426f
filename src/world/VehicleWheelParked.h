#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class Rigidbody;
class Transform;
class WheelCollider;
} // namespace engine

namespace korvan {

// Holds the wheels of a parked vehicle still: every wheel collider below it
// gets no drive and a full brake when it starts, and the body's centre of
// mass sits at the child "COM" when there is one.
class VehicleWheelParked : public engine::Component {
public:
    static constexpr float PARKED_BRAKE_TORQUE = 100.0f;

    std::vector<engine::WheelCollider*> wheels;
    // The visible wheel of each collider (its child "Mesh"), or none.
    std::vector<engine::Transform*> wheelMeshes;
    engine::Rigidbody* parentRigibody = nullptr;
    engine::Transform* COM = nullptr;

    static void RegisterFields(engine::ComponentFields<VehicleWheelParked>&) {}

    // Finds the wheels, their meshes, the body and the centre-of-mass marker.
    void FindParts();

    void Awake() override;
    void Start() override;
};

} // namespace korvan
