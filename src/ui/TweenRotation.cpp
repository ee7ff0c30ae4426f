/*
 * Blends Euler angles and applies them through the rigid body if there is one, otherwise directly
 * to the transform.
 */
#include "ui/TweenRotation.h"

#include "engine/base/Quaternion.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace korvan {

void TweenRotation::OnInit()
{
    body_ = GetComponent<engine::Rigidbody>();
    if (body_)
        updateType = UpdateType::PhysicsStep;
}

void TweenRotation::Apply(float value)
{
    // Each angle is blended as a number, not along the shortest arc: 0 to 270 passes 135, and 0 to
    // 360 makes a full turn.
    glm::vec3 euler = from + (to - from) * value;
    if (engine::Rigidbody* body = body_.Get()) {
        // The local rotation the angles describe, as a world rotation.
        engine::Transform* parent = transform()->parent();
        glm::quat local = engine::Quaternion::Euler(euler);
        body->MoveRotation(parent ? parent->rotation() * local : local);
        return;
    }
    transform()->SetLocalEulerAngles(euler);
}

} // namespace korvan
