#pragma once

#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Task.h"

namespace engine {
class Rigidbody;
}

namespace korvan {

// Breaks a prop into loose pieces thrown apart from an explosion point, and
// puts the pieces below `payload` back when the prop is enabled again.
class PropExplosion : public engine::Component {
public:
    std::vector<engine::Rigidbody*> props;
    std::vector<glm::vec3> startPositions;
    std::vector<glm::quat> startRotations;
    engine::Ref<engine::Transform> payload;
    engine::Ref<engine::GameObject> shell;
    float explosionForce = 10.0f;
    float explosionRadius = 3.0f;
    glm::vec3 origin{0.0f};
    float collisionEnableDelay = 1.0f;

    static void RegisterFields(engine::ComponentFields<PropExplosion>& f)
    {
        f.Field("payload", &PropExplosion::payload);
        f.Field("shell", &PropExplosion::shell);
        f.Field("explosionForce", &PropExplosion::explosionForce);
        f.Field("explosionRadius", &PropExplosion::explosionRadius);
        f.Field("origin", &PropExplosion::origin);
        f.Field("collisionEnableDelay", &PropExplosion::collisionEnableDelay);
        f.Method("Explode", &PropExplosion::Explode);
    }

    void Explode();
    void Reset();
    // Burst and not yet put back together.
    bool exploded() const { return exploded_; }

    void OnEnable() override { Reset(); }

private:
    engine::Task EnableCollisions(float delay);

    bool exploded_ = false;
};

} // namespace korvan
