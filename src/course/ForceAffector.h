#pragma once

#include <glm/vec3.hpp>

#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class Rigidbody;
}

namespace korvan {

// Gives its own rigid body one push when asked (from an event listener on
// the template); a one-shot affector pushes once per enable.
class ForceAffector : public engine::Component {
public:
    engine::Ref<engine::Rigidbody> rb;
    glm::vec3 force{0.0f};
    bool useRelativeForce = false;
    engine::ForceMode mode = engine::ForceMode::Impulse;
    bool isOneShot = true;
    bool hasFired = false;

    static void RegisterFields(engine::ComponentFields<ForceAffector>& f)
    {
        f.Field("force", &ForceAffector::force);
        f.Field("useRelativeForce", &ForceAffector::useRelativeForce);
        f.Field("mode", &ForceAffector::mode);
        f.Field("isOneShot", &ForceAffector::isOneShot);
        f.Method("ApplyForce", &ForceAffector::ApplyForce);
    }

    void Awake() override;
    void ApplyForce();
    void OnDisable() override { hasFired = false; }
};

} // namespace korvan
