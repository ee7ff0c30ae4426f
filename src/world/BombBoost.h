#pragma once

#include <string>

#include <glm/vec3.hpp>

#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/base/LayerMask.h"
#include "engine/scene/Task.h"
#include "world/CrashEffect.h"

namespace engine {
class AudioSource;
class GameObject;
class Transform;
} // namespace engine

namespace korvan {

// The bomb boost: once the crashed body comes to rest a bomb drops beside
// it, its fuse burns for the effect's duration, and the blast launches the
// rider's middle spine ahead and knocks over props and pedestrians near the
// bomb.
class BombBoost : public CrashEffect {
public:
    // The replay's record of the effect, made when the bomb drops.
    static engine::Hook<void(int32_t type, float duration)> addCrashEffectToCurrent;
    // A pedestrian on or above a collider is hit with a force (the pedestrians
    // install it); answers whether one was.
    static engine::Hook<bool(engine::GameObject& object, const glm::vec3& force)> hitPedestrian;
    // The sound table: the distant explosion at a point, the player's scream
    // on the middle spine.
    static engine::Hook<void(const glm::vec3& position)> playExplosionSounds;

    float force = 18.0f;
    float radius = 6.0f;
    std::string debris = "Smoke";
    std::string explosion = "Explosion";
    engine::LayerMask forceMask{-1};
    engine::GameObject* fuseFX = nullptr;
    engine::Transform* bomb = nullptr;
    bool firing = false;
    engine::AudioSource* sound = nullptr;
    glm::vec3 forceDirection{0.0f, 0.6f, 1.0f};
    glm::vec3 dropOffset{0.0f, 3.0f, -1.5f};
    float propExplosionForce = 2.0f;

    static void RegisterFields(engine::ComponentFields<BombBoost>& f)
    {
        CrashEffect::RegisterFields(f);
        f.Field("force", &BombBoost::force);
        f.Field("radius", &BombBoost::radius);
        f.Field("debris", &BombBoost::debris);
        f.Field("explosion", &BombBoost::explosion);
        f.Field("forceMask", &BombBoost::forceMask);
        f.Field("forceDirection", &BombBoost::forceDirection);
        f.Field("dropOffset", &BombBoost::dropOffset);
        f.Field("propExplosionForce", &BombBoost::propExplosionForce);
    }

    void ActivateBomb();
    void Explode();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void SetupEffect() override {}
    void UpdateEffect() override {}
    void End() override;
    void CancelEffect() override;

private:
    engine::Task BurnFuse();
    engine::Task EffectOver();
    engine::TaskHandle fuseTask_;
    engine::EventToken restToken_ = 0;
};

} // namespace korvan
