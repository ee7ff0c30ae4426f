#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "rider/ILookAtConstraint.h"

namespace engine {
class Transform;
}

namespace korvan {

// Turns its node (a head) toward a target after every frame while it has
// one: smoothly, along the target's direction with world up, then held
// within pitch, yaw and roll limits of its local angles. Without a target
// the node is left where it is.
class LookAtConstraint : public engine::Component, public ILookAtConstraint {
public:
    bool orientationXConstraint = true;
    bool orientationYConstraint = true;
    bool orientationZConstraint = true;
    float lookRate = 15.0f;
    float minPitchAngle = 30.0f;
    float maxPitchAngle = 45.0f;
    float maxYawAngle = 80.0f;
    float maxRollAngle = 20.0f;
    engine::Transform* xForm = nullptr;
    // The last unit direction to the target.
    glm::vec3 targetVector{0.0f, 0.0f, 1.0f};
    // The smoothed rotation before the limits.
    glm::quat lastTargetRotation{1.0f, 0.0f, 0.0f, 0.0f};

    engine::Transform* target() const { return target_.Get(); }
    void SetTarget(engine::Transform* target) override;
    void ClearTarget() override { SetTarget(nullptr); }

    // One step of `deltaTime` game seconds.
    void Step(float deltaTime);
    // A local Euler angle (degrees, 0..360) held within `low` below 180 and
    // 360 - `high` above it.
    static float Limit(float angle, float low, float high);

    void Awake() override;
    void LateUpdate() override;

private:
    engine::Ref<engine::Transform> target_;
};

} // namespace korvan
