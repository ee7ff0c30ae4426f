#include "ui/TweenPosition.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace korvan {

void TweenPosition::OnInit()
{
    body_ = GetComponent<engine::Rigidbody>();
    if (body_)
        updateType = UpdateType::PhysicsStep;
}

glm::vec3 TweenPosition::PointAt(float value) const
{
    glm::vec3 a = fromIsOffset ? to + from : from;
    glm::vec3 b = toIsOffset ? from + to : to;
    return a + (b - a) * value;
}

void TweenPosition::Apply(float value)
{
    glm::vec3 p = PointAt(value);
    if (engine::Rigidbody* body = body_.Get()) {
        engine::Transform* parent = transform()->parent();
        body->MovePosition(parent ? parent->TransformPoint(p) : p);
        return;
    }
    transform()->SetLocalPosition(p);
}

} // namespace korvan
