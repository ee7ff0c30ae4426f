#pragma once

#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/physics/RaycastHit.h"
#include "world/CrashEffect.h"

namespace engine {
class AudioSource;
class Rigidbody;
} // namespace engine

namespace korvan {

// Low gravity: the crashed rider's limbs float towards a hover height above
// the ground, drift along the course and back towards its path, shaped by
// a curve over the effect's time.
class LowGravity : public CrashEffect {
public:
    engine::AnimationCurve liftCurve = engine::AnimationCurve::Constant(0.0f, 1.0f, 1.0f);
    float liftForce = 12.0f;
    float maxHeight = 3.0f;
    float heightDampTime = 0.2f;
    float pushForce = 3.0f;
    float centerForce = 1.0f;
    float heightValue = 0.0f;
    float heightVelocity = 0.0f;
    std::vector<engine::Rigidbody*> ragdollLimbs;
    engine::AudioSource* source = nullptr;
    engine::RaycastHit hit;

    static void RegisterFields(engine::ComponentFields<LowGravity>& f)
    {
        CrashEffect::RegisterFields(f);
        f.Field("liftForce", &LowGravity::liftForce);
        f.Field("maxHeight", &LowGravity::maxHeight);
        f.Field("heightDampTime", &LowGravity::heightDampTime);
        f.Field("pushForce", &LowGravity::pushForce);
        f.Field("centerForce", &LowGravity::centerForce);
    }

    // The acceleration given to every limb this frame.
    glm::vec3 Force() const;

    void Awake() override;
    void SetupEffect() override;
    void UpdateEffect() override;
    void End() override;
    void CancelEffect() override { End(); }
};

} // namespace korvan
