/*
 * Blends between two points and writes the result to one target, chosen in order: rectangle, rigid
 * body, plain transform.
 */
#include "ui/TweenPosition.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace korvan {

void TweenPosition::OnInit()
{
    rect_ = GetComponent<engine::RectTransform>();
    body_ = GetComponent<engine::Rigidbody>();
    // Overrides the configured type even when a rectangle is also present and takes the position.
    if (body_)
        updateType = UpdateType::PhysicsStep;
}

glm::vec3 TweenPosition::PointAt(float value) const
{
    // With fromIsOffset, a from.y of -50 and a to.y of 10 run from -40 to 10.
    glm::vec3 a = fromIsOffset ? to + from : from;
    glm::vec3 b = toIsOffset ? from + to : to;
    return a + (b - a) * value;
}

void TweenPosition::Apply(float value)
{
    glm::vec3 p = PointAt(value);
    if (engine::RectTransform* rect = rect_.Get()) {
        rect->SetAnchoredPosition(glm::vec2(p.x, p.y));
        // Read after the anchored position is set, so writing z keeps the new x and y.
        glm::vec3 local = transform()->localPosition();
        if (local.z != p.z)
            transform()->SetLocalPosition({local.x, local.y, p.z});
        return;
    }
    if (engine::Rigidbody* body = body_.Get()) {
        engine::Transform* parent = transform()->parent();
        // The body takes a world position, while p is relative to the parent.
        body->MovePosition(parent ? parent->TransformPoint(p) : p);
        return;
    }
    transform()->SetLocalPosition(p);
}

} // namespace korvan
