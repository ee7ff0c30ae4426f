#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class Rigidbody;
class Transform;
} // namespace engine

namespace korvan {

// Pulls a physical prop towards a target while it is within `maxDistance`:
// the pull grows with the distance, stronger forwards along the course than
// back.
class PropMagnet : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    float pullForwardStrength = 5.0f;
    float pullBackStrength = 2.0f;
    float maxDistance = 15.0f;
    engine::Rigidbody* rb = nullptr;

    static void RegisterFields(engine::ComponentFields<PropMagnet>& f)
    {
        f.Field("target", &PropMagnet::target);
        f.Field("pullForwardStrength", &PropMagnet::pullForwardStrength);
        f.Field("pullBackStrength", &PropMagnet::pullBackStrength);
        f.Field("maxDistance", &PropMagnet::maxDistance);
    }

    // This step's pull (zero out of reach).
    glm::vec3 Pull() const;

    void Awake() override;
    void OnEnable() override { pulled_ = false; }
    void FixedUpdate() override;

private:
    bool pulled_ = false;
};

} // namespace korvan
