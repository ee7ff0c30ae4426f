/*
 * Pulls a prop's rigidbody towards the target at each physics step and tallies the first real pull
 * after each enable. Without a rigidbody found at Awake it does nothing.
 */
#include "world/PropMagnet.h"

#include <glm/geometric.hpp>

#include "core/SessionTally.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"

namespace korvan {

void PropMagnet::Awake()
{
    rb = GetComponent<engine::Rigidbody>();
}

glm::vec3 PropMagnet::Pull() const
{
    const engine::Transform* t = target.Get();
    if (!t)
        return glm::vec3(0.0f);
    const glm::vec3 here = transform()->position();
    const glm::vec3 to = t->position() - here;
    const float d = glm::length(to);
    // Zero distance has no direction to divide out, and the negated comparison also turns away a
    // NaN distance.
    if (!(d < maxDistance) || d <= 0.0f)
        return glm::vec3(0.0f);
    const float strength = t->position().z < here.z ? pullBackStrength : pullForwardStrength;
    // Unit direction times distance times strength: a target 4 units ahead at strength 5 pulls
    // with 20.
    return to / d * d * strength;
}

void PropMagnet::FixedUpdate()
{
    if (!rb)
        return;
    const glm::vec3 pull = Pull();
    rb->AddForce(pull, engine::ForceMode::Force);
    // A held (kinematic) prop takes no force: the pull starts once it is loose.
    if (!pulled_ && !rb->isKinematic() && glm::dot(pull, pull) > 0.0f) {
        pulled_ = true;
        SessionTally::Add("prop-magnets");
    }
}

} // namespace korvan
