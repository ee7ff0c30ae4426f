/*
 * Lets two bodies turn about one shared axis, optionally within an angle range given in degrees.
 * The setters store their values and call SettingsChanged, and CreateConstraint reads them when it
 * builds the Bullet hinge.
 */
#include "engine/physics/HingeJoint.h"

#include <algorithm>

#include "engine/physics/PhysicsBullet.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

using namespace physics_detail;

void HingeJoint::SetUseLimits(bool use) {
    useLimits_ = use;
    SettingsChanged();
}

void HingeJoint::SetLimits(const JointLimits& limits) {
    // Limits given in reverse are swapped: min 60 and max -10 are stored as -10 and 60.
    limitMin_ = std::min(limits.min, limits.max);
    limitMax_ = std::max(limits.min, limits.max);
    SettingsChanged();
}

float HingeJoint::angle() const {
    // The cast holds because CreateConstraint builds nothing but hinges; with no live constraint
    // the angle reads 0.
    auto* hinge = static_cast<btHingeConstraint*>(constraint());
    return hinge != nullptr ? glm::degrees(static_cast<float>(hinge->getHingeAngle())) : 0.0f;
}

std::unique_ptr<btTypedConstraint> HingeJoint::CreateConstraint(btRigidBody& a, btRigidBody* b, const glm::vec3& pa,
                                                                const glm::quat& ra, const glm::vec3& pb,
                                                                const glm::quat& rb) {
    // Bullet's hinge turns about the frame's z axis; the joint's axis is x.
    const glm::quat toZ = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    // A quarter turn about y carries z onto x. Both frames get the same turn, so the hinge axes
    // still line up.
    const btTransform frameA = MakeTransform(pa, ra * toZ);
    const btTransform frameB = MakeTransform(pb, rb * toZ);
    btRigidBody& other = b != nullptr ? *b : btTypedConstraint::getFixedBody();
    auto hinge = std::make_unique<btHingeConstraint>(a, other, frameA, frameB);
    // Without setLimit a Bullet hinge turns freely.
    if (useLimits_) {
        hinge->setLimit(glm::radians(limitMin_), glm::radians(limitMax_));
    }
    return hinge;
}

const bool registeredByName = (ComponentRegistry::Register<HingeJoint>("HingeJoint"), true);

} // namespace engine
