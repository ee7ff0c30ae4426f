#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class Rigidbody;
}

namespace korvan {

// Pushes every rigid body inside it (bodies whose collider sits on the
// body's own object) each physics step with `force` in the zone's axes.
class ForceZone : public engine::Component {
public:
    std::vector<engine::Ref<engine::Rigidbody>> entities;
    glm::vec3 force{0.0f};

    static void RegisterFields(engine::ComponentFields<ForceZone>& f) { f.Field("force", &ForceZone::force); }

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void FixedUpdate() override;
    void OnDisable() override;
};

} // namespace korvan
