#include "engine/physics/CharacterJoint.h"

#include <algorithm>

#include "engine/physics/PhysicsBullet.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

using namespace physics_detail;

namespace {
// Bullet's cone-twist limits become unstable near zero.
constexpr float MIN_SPAN = 0.05f;
} // namespace

void CharacterJoint::SetSwingAxis(const glm::vec3& axis) {
    swingAxis_ = axis;
    SettingsChanged();
}

void CharacterJoint::SetTwistLimits(float low, float high) {
    lowTwistLimit_ = std::min(low, high);
    highTwistLimit_ = std::max(low, high);
    SettingsChanged();
}

void CharacterJoint::SetSwingLimits(float swing1, float swing2) {
    swing1Limit_ = std::abs(swing1);
    swing2Limit_ = std::abs(swing2);
    SettingsChanged();
}

std::unique_ptr<btTypedConstraint> CharacterJoint::CreateConstraint(btRigidBody& a, btRigidBody* b,
                                                                    const glm::vec3& pa, const glm::quat& ra,
                                                                    const glm::vec3& pb, const glm::quat& rb) {
    // The twist range is symmetric in Bullet: the connected frame is turned
    // so that the middle of [low, high] lies at its centre.
    const float middle = glm::radians(0.5f * (lowTwistLimit_ + highTwistLimit_));
    const float twistSpan = std::max(MIN_SPAN, glm::radians(0.5f * (highTwistLimit_ - lowTwistLimit_)));
    const glm::quat turn = glm::angleAxis(-middle, glm::vec3(1, 0, 0));
    const btTransform frameA = MakeTransform(pa, ra);
    const btTransform frameB = MakeTransform(pb, rb * turn);
    btRigidBody& other = b != nullptr ? *b : btTypedConstraint::getFixedBody();
    auto cone = std::make_unique<btConeTwistConstraint>(a, other, frameA, frameB);
    // Swing 1 turns about the frame's z (the swing axis), swing 2 about y.
    cone->setLimit(std::max(MIN_SPAN, glm::radians(swing1Limit_)), std::max(MIN_SPAN, glm::radians(swing2Limit_)),
                   twistSpan);
    return cone;
}

const bool registeredByName = (ComponentRegistry::Register<CharacterJoint>("CharacterJoint"), true);

} // namespace engine
