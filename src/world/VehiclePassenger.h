#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Task.h"

namespace engine {
class Animator;
class Collider;
class Rigidbody;
class Transform;
} // namespace engine

namespace korvan {

// The figure riding a traffic vehicle (a cyclist, a scooter rider): seated
// as a kinematic, animated pose on the vehicle, thrown off as a ragdoll
// with the vehicle's velocity and spun for a second when the vehicle crashes.
class VehiclePassenger : public engine::Component {
public:
    enum class PoseType : int32_t { Cyclist = 0, Vespa = 1 };
    static constexpr float PASSENGER_VEHICLE_COLLISION_DELAY = 1.0f;
    static constexpr float SPIN_TORQUE = 4000.0f;

    int32_t pose = 0;
    engine::Rigidbody* pelvis = nullptr;
    engine::Rigidbody* middleSpine = nullptr;
    std::vector<engine::Rigidbody*> limbs;
    std::vector<glm::vec3> limbPositions;
    std::vector<engine::Collider*> limbColliders;
    engine::Animator* animator = nullptr;
    engine::Transform* owner = nullptr;
    bool isInit = false;
    bool disableEject = false;

    static void RegisterFields(engine::ComponentFields<VehiclePassenger>& f)
    {
        f.Field("pose", &VehiclePassenger::pose);
    }

    void Init();
    void Crash(const glm::vec3& velocity, const std::vector<engine::Collider*>* vehicleColliders);
    void Reset();
    // Sets the ignore switch of every pair of a limb collider and one of
    // `colliders` to `isEnabled` (true: they pass through each other).
    void EnableCollision(const std::vector<engine::Collider*>& colliders, bool isEnabled);
    void DisableEject() { disableEject = true; }
    bool isThrown() const { return thrown_; }

    void Awake() override;
    void Start() override;
    void OnEnable() override;

private:
    engine::Task Spin(std::vector<engine::Collider*> vehicleColliders);
    bool thrown_ = false;
};

} // namespace korvan
