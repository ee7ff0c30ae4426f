#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Task.h"
#include "rider/AttachPoint.h"
#include "rider/RiderAnimation.h"

namespace engine {
class Rigidbody;
class Transform;
} // namespace engine

namespace korvan {

// A loose course prop that sticks to the rider for a few seconds: either
// where it hits the rider, or drawn into a matching attach point. It sets
// a rider animation flag while it sticks and is thrown off by its timer,
// by a grind start or by a crash.
class KorvanAttachable : public engine::Component {
public:
    static constexpr float DESPAWN_TIME = 3.0f;
    static constexpr float EJECT_NO_COLLISION_TIME = 0.5f;

    bool useAttachPoint = false;
    engine::Rigidbody* rb = nullptr;
    int korvanLayer = 0;
    int attachPointLayer = 0;
    AttachPoint* attachPoint = nullptr;
    engine::Transform* previousParent = nullptr;
    glm::vec3 attractVelocity{0.0f};
    bool isAttached = false;
    bool isEjected = false;
    float attachTimeRemaining = 0.0f;
    float minAttachTime = 5.0f;
    float maxAttachTime = 10.0f;
    glm::vec3 relativeEjectVelocity{0.0f};
    RiderAnimation animationType = RiderAnimation::None;
    AttachPoint::AttachPointType type = AttachPoint::AttachPointType::Hat;

    static void RegisterFields(engine::ComponentFields<KorvanAttachable>& f)
    {
        f.Field("useAttachPoint", &KorvanAttachable::useAttachPoint)
            .Field("minAttachTime", &KorvanAttachable::minAttachTime)
            .Field("maxAttachTime", &KorvanAttachable::maxAttachTime)
            .Field("relativeEjectVelocity", &KorvanAttachable::relativeEjectVelocity)
            .Field("animationType", &KorvanAttachable::animationType)
            .Field("type", &KorvanAttachable::type);
    }

    void Attach();
    void Eject(const glm::vec3& velocity, float despawnTime);
    void Despawn();
    void DisableRigidBody();
    void EnableRigidBody(bool includeCollision);
    // The collisions are off after an ejection.
    bool collisionsSuppressed() const { return collisionsSuppressed_; }

    // One frame of dt game seconds while drawn in or attached.
    void Step(float dt);

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    engine::Task EjectTask(glm::vec3 velocity, float despawnTime);
    void SetFlag(bool on) const;

    bool collisionsSuppressed_ = false;
    bool startKinematic_ = false;
};

} // namespace korvan
