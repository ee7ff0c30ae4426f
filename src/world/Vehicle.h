#pragma once

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Task.h"
#include "world/IRepelReaction.h"
#include "world/VehiclePassenger.h"

namespace engine {
class AudioSource;
class Collider;
class GameObject;
class Rigidbody;
class Transform;
} // namespace engine

namespace korvan {

class TriggerZone;
class VehicleControlNode;
class VehicleSpawner;
class VehicleWheel;

// One vehicle of the street traffic, on the child "Body" of its prop. Placed
// by a spawner it drives along the spawner's path: moved kinematically
// ("lerping") while far from the rider, handed to the wheel simulation
// within 45 units of the rider along z, braking for its brake sensor,
// honking at its horn sensor, frozen by the handbrake when the rider crashes
// into it. A vehicle prop placed without a spawner is parked.
class Vehicle : public engine::Component, public IRepelReaction {
public:
    enum class VehicleState : int32_t { Invalid = 0, Load = 1, Lerping = 2, Physics = 3, Stopped = 4 };

    static constexpr float NODE_REFRESH_PERIOD = 0.3f;
    static constexpr float PHYSICS_LOD_DISTANCE = 45.0f;
    static constexpr float MAX_BEHIND = 50.0f;
    static constexpr float REPEL_UP_MODIFIER = 0.3f;

    VehicleState state = VehicleState::Invalid;
    VehicleState nextState = VehicleState::Invalid;
    VehicleSpawner* spawner = nullptr;
    VehicleControlNode* currentNode = nullptr;
    int32_t currentNodeIndex = -1;
    glm::vec3 currentTarget{0.0f};
    float lastTargetUpdate = -1.0e9f;
    float motorTorque = 100.0f;
    float brakeTorque = 100.0f;
    float startTorque = 100.0f;
    float lookAheadDistance = 4.0f;
    float brakeStrength = 10.0f;
    float frontWheelForwardStiffness = 1.0f;
    float frontWheelLateralStiffness = 1.0f;
    float rearWheelForwardStiffness = 1.0f;
    float rearWheelLateralStiffness = 1.0f;
    float steeringAngle = 0.0f;
    bool handbrake = false;
    bool alwaysBrake = false;
    bool bPhysicsEnabled = true;
    bool crashed = false;
    bool crashOnCollision = false;
    engine::AudioClipRef hornSound;
    engine::AudioClipRef engineSound;
    float hornDurationMin = 1.5f;
    float hornDurationMax = 2.0f;
    bool isHonking = false;
    float lerpingDistance = 0.0f;
    float lerpingVelocity = 0.0f;
    float lerpingVelocityVelocity = 0.0f;
    glm::vec3 positionVelocity{0.0f};
    float endLerpingVelocity = 0.0f;
    float endLerpingVelocityVelocity = 0.0f;
    float yOffsetResting = 0.0f;
    glm::vec3 startPosition{0.0f};
    glm::quat startRotation{1.0f, 0.0f, 0.0f, 0.0f};

    engine::Rigidbody* rBody = nullptr;
    engine::Transform* xForm = nullptr;
    engine::GameObject* colliderRoot = nullptr;
    std::vector<engine::Collider*> vehicleColliders;
    engine::Transform* lookAhead = nullptr;
    engine::GameObject* mesh = nullptr;
    engine::GameObject* shadow = nullptr;
    TriggerZone* brakeSensor = nullptr;
    TriggerZone* hornSensor = nullptr;
    engine::AudioSource* mySound = nullptr;
    std::vector<VehicleWheel*> wheels;
    int vehicleDespawnLayer = -1;
    // A thrown passenger leaves the vehicle's tree: held by handle.
    engine::Ref<VehiclePassenger> passenger;
    bool isInit = false;
    // The rider has come within the physics window of it since it was placed
    // (counted once per placement, parked or driving).
    bool metRider = false;

    static void RegisterFields(engine::ComponentFields<Vehicle>& f)
    {
        f.Field("motorTorque", &Vehicle::motorTorque);
        f.Field("brakeTorque", &Vehicle::brakeTorque);
        f.Field("lookAheadDistance", &Vehicle::lookAheadDistance);
        f.Field("brakeStrength", &Vehicle::brakeStrength);
        f.Field("frontWheelForwardStiffness", &Vehicle::frontWheelForwardStiffness);
        f.Field("frontWheelLateralStiffness", &Vehicle::frontWheelLateralStiffness);
        f.Field("rearWheelForwardStiffness", &Vehicle::rearWheelForwardStiffness);
        f.Field("rearWheelLateralStiffness", &Vehicle::rearWheelLateralStiffness);
        f.Field("alwaysBrake", &Vehicle::alwaysBrake);
        f.Field("crashOnCollision", &Vehicle::crashOnCollision);
        f.Field("hornSound", &Vehicle::hornSound);
        f.Field("hornDurationMin", &Vehicle::hornDurationMin);
        f.Field("hornDurationMax", &Vehicle::hornDurationMax);
    }

    bool isOnPath() const;
    void Init();
    void Reset();
    void TearDown();
    void SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);
    void ChangeState(VehicleState s);
    void EnableHandbrake(bool enable);
    void Crash();
    void Despawn();
    void EnablePhysics(bool enable);
    void EnableAudio(bool enable);
    void EnableShadow(bool enable);
    void EnableWheelColliders(bool enable);
    virtual void Destruct(const glm::vec3& force);
    void HonkHorn();
    // The speed the current node asks for (0 without a node).
    float NodeVelocity() const;
    // Steering towards `currentTarget` (signed degrees about the body's up).
    void SteerToTarget();

    // IRepelReaction: a push crashes the vehicle.
    void Repelled() override { Crash(); }
    float repelUpModifier() const override { return REPEL_UP_MODIFIER; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    void ApplyStateChanges();
    void StartLerp();
    void EndLerp();
    void UpdateLerping(float dt);
    void EvaluateShouldSwitchPhysicsMode();
    void EvaluateIfActive();
    void NoteRiderNear();
    void AddLeftoverLerpingVelocity(float dt);
    engine::Task Park();
    engine::Task Honk();

    engine::TaskHandle parkTask_;
};

} // namespace korvan
