/*
 * Welds two bodies together with Bullet's fixed constraint, using the joint frames exactly as they
 * are passed in.
 */
#include "engine/physics/FixedJoint.h"

#include "engine/physics/PhysicsBullet.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

using namespace physics_detail;

std::unique_ptr<btTypedConstraint> FixedJoint::CreateConstraint(btRigidBody& a, btRigidBody* b, const glm::vec3& pa,
                                                                const glm::quat& ra, const glm::vec3& pb,
                                                                const glm::quat& rb) {
    // Without a second body the joint holds `a` to Bullet's shared static body, which pins it to
    // the world.
    btRigidBody& other = b != nullptr ? *b : btTypedConstraint::getFixedBody();
    return std::make_unique<btFixedConstraint>(a, other, MakeTransform(pa, ra), MakeTransform(pb, rb));
}

const bool registeredByName = (ComponentRegistry::Register<FixedJoint>("FixedJoint"), true);

} // namespace engine
