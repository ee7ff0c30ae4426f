#pragma once

#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "world/CrashEffect.h"

namespace engine {
class AudioSource;
class LensFlare;
class ParticleSystem;
class Rigidbody;
} // namespace engine

namespace korvan {

// The rocket pack: mounted on the crashed rider's back, it pushes the back
// up (holding a height above the ground), along the course and towards the
// middle of the course, along its thrust curve, at most at `maxSpeed`.
class RocketPack : public CrashEffect {
public:
    float rocketForce = 30.0f;
    float ascendInfluence = 1.0f;
    float centerOnTrackInfluence = 0.5f;
    float progressForwardInfluence = 1.0f;
    float maxSpeed = 40.0f;
    float maxHeight = 7.0f;
    engine::AnimationCurve thrustCurve = engine::AnimationCurve::Constant(0.0f, 1.0f, 1.0f);
    std::vector<engine::ParticleSystem*> emitters;
    std::vector<engine::LensFlare*> flares;
    engine::Rigidbody* backRB = nullptr;
    engine::AudioSource* sound = nullptr;

    static void RegisterFields(engine::ComponentFields<RocketPack>& f)
    {
        CrashEffect::RegisterFields(f);
        f.Field("rocketForce", &RocketPack::rocketForce);
        f.Field("ascendInfluence", &RocketPack::ascendInfluence);
        f.Field("centerOnTrackInfluence", &RocketPack::centerOnTrackInfluence);
        f.Field("progressForwardInfluence", &RocketPack::progressForwardInfluence);
        f.Field("maxSpeed", &RocketPack::maxSpeed);
        f.Field("maxHeight", &RocketPack::maxHeight);
    }

    void ToggleActive(bool on);
    glm::vec3 GetAscendForce() const;
    glm::vec3 GetCenteringForce() const;
    glm::vec3 GetForwardForce() const;

    void Awake() override;
    void SetupEffect() override;
    void UpdateEffect() override;
    void End() override;
    void CancelEffect() override { End(); }
};

} // namespace korvan
