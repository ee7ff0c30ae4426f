#pragma once

#include <vector>

#include "engine/base/LayerMask.h"
#include "engine/physics/RaycastHit.h"
#include "world/CrashEffect.h"

namespace engine {
class Rigidbody;
class SphereCollider;
class Transform;
} // namespace engine

namespace korvan {

// The hamster ball: a ball grows round the crashed rider's pelvis, holds it
// while it rolls on along the course (steerable sideways), then lets go and
// shrinks away.
class HamsterBall : public CrashEffect {
public:
    static constexpr float WORLD_SCALE = 4.2f;
    static constexpr float MAX_BALL_SPEED = 50.0f;
    static constexpr float STEER_FORCE = 5.0f;
    enum State : int { Ended = -2, Shrinking = -1, Rolling = 0, Growing = 1 };

    float radius = 0.375f;
    float scaleSpeed = 1.0f;
    engine::Transform* pelvisRoot = nullptr;
    engine::Transform* leftLegXform = nullptr;
    engine::Transform* rightLegXform = nullptr;
    engine::Rigidbody* pelvisRB = nullptr;
    std::vector<engine::Rigidbody*> ragdollLimbs;
    engine::Rigidbody* ballRB = nullptr;
    engine::SphereCollider* ballCollider = nullptr;
    float lastVelocity = 0.0f;
    float forwardForce = 20.0f;
    float scaleProgression = 0.0f;
    int hamsterLayer = 0;
    int driverLayer = 0;
    engine::LayerMask groundMask{-1};
    int scaleDirection = Ended;
    float ballDurationStartTime = 0.0f;
    engine::RaycastHit groundHit;

    static void RegisterFields(engine::ComponentFields<HamsterBall>& f)
    {
        CrashEffect::RegisterFields(f);
        f.Field("radius", &HamsterBall::radius);
        f.Field("scaleSpeed", &HamsterBall::scaleSpeed);
        f.Field("forwardForce", &HamsterBall::forwardForce);
        f.Field("groundMask", &HamsterBall::groundMask);
    }

    void UpdateBallState();
    void UpdateScale(int target);
    void SetRestraintsActive(bool on);
    // The speed clamp: a jump above 50 goes back to the last frame's speed.
    void ClampSpeed();

    void Awake() override;
    void SetupEffect() override;
    void UpdateEffect() override;
    void End() override;
    void CancelEffect() override;
    void OnCollisionExit(const engine::Collision& collision) override;
};

} // namespace korvan
