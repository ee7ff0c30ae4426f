/*
 * Solves a two-bone chain in closed form, in the space of the chain's root. Setup runs once from
 * Awake, taking the three ancestors as joints and measuring lengths, directions and the bend
 * plane; Resolve uses these in each LateUpdate to turn the joints toward the target. Without three
 * ancestors, a target or positive bone lengths, Resolve leaves the pose alone.
 */
#include "rider/IKController.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Transform.h"

namespace korvan {

void IKController::Awake()
{
    Setup();
}

void IKController::Setup()
{
    engine::Transform* self = transform();
    bone2 = self->parent();
    bone1 = bone2 ? bone2->parent() : nullptr;
    bone0 = bone1 ? bone1->parent() : nullptr;
    ready_ = bone0 != nullptr;
    if (!ready_)
        return;
    const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
    // The joints are zeroed before anything is measured, because the solved rotations replace the
    // local ones and so count from this pose.
    bone1->SetLocalRotation(identity);
    bone2->SetLocalRotation(identity);
    length1 = glm::length(bone2->localPosition());
    length2 = glm::length(self->localPosition());
    const glm::vec3 p1 = bone0->InverseTransformPoint(bone1->position());
    const glm::vec3 p2 = bone0->InverseTransformPoint(bone2->position());
    const glm::vec3 p3 = bone0->InverseTransformPoint(self->position());
    bone1Dir = length1 > 0.0f ? (p2 - p1) / length1 : glm::vec3(0.0f, -1.0f, 0.0f);
    const glm::vec3 lower = length2 > 0.0f ? (p3 - p2) / length2 : bone1Dir;
    const glm::vec3 pole = glm::cross(lower, bone1Dir);
    // A chain at rest straight has no bend plane of its own: the root's
    // right axis gives it.
    poleVector = glm::dot(pole, pole) > 0.0f ? glm::normalize(pole) : bone0->right();
    crossVec = glm::cross(poleVector, bone1Dir);
    restBend = glm::dot(pole, pole) > 0.0f ? std::acos(std::clamp(glm::dot(lower, bone1Dir), -1.0f, 1.0f)) : 0.0f;
}

void IKController::Resolve()
{
    if (!target || !ready_ || length1 <= 0.0f || length2 <= 0.0f)
        return;
    const glm::vec3 v = bone0->InverseTransformPoint(target->position()) - bone1->localPosition();
    const float d2 = glm::dot(v, v);
    const float d = std::sqrt(d2);
    // A target at the upper joint gives no direction to reach in.
    if (d <= 1e-6f)
        return;
    // This is the law of cosines, with the bend counted from a straight chain. Two bones of length
    // 1 and a squared distance of 2 give q = 0, a bend of 90 degrees; a distance of 2 or more
    // gives q = 1, a straight chain.
    const float q = std::clamp((d2 - length1 * length1 - length2 * length2) / (2.0f * length1 * length2), -1.0f, 1.0f);
    const float bend = std::acos(q);
    const float s = std::sin(bend);
    const float k = length1 + q * length2;
    const float vc = glm::dot(v, crossVec);
    const float vb = glm::dot(v, bone1Dir);
    // The bent chain's end lies k along the upper bone and s * length2 across it, so the twist
    // makes up for that angle as well as aiming at the target. With no bend it is just the
    // target's angle in the plane.
    const float twist = std::atan2(vc * k - vb * s * length2, vc * s * length2 + vb * k);
    const float lift = std::asin(std::clamp(glm::dot(v, poleVector) / d, -1.0f, 1.0f));
    glm::vec3 liftAxis = glm::cross(v, poleVector);
    const float liftLen = glm::length(liftAxis);
    liftAxis = liftLen > 0.0f ? liftAxis / liftLen : crossVec;
    bone1->SetLocalRotation(glm::angleAxis(lift, liftAxis) * glm::angleAxis(twist, poleVector));
    bone2->SetLocalRotation(glm::angleAxis(bend + restBend, poleVector));
    // The end's world rotation is set last, since turning the joints above it would carry it
    // along.
    transform()->SetRotation(target->rotation());
}

void IKController::LateUpdate()
{
    Resolve();
}

} // namespace korvan
