/*
 * Declares a joint with no settings of its own: it registers just the base Joint fields and
 * supplies its constraint through CreateConstraint.
 */
#pragma once

#include "engine/physics/Joint.h"

namespace engine {

// Holds the two bodies in their relative pose.
class FixedJoint : public Joint {
public:
    FixedJoint() = default;

    static void RegisterFields(ComponentFields<FixedJoint>& f) { Joint::RegisterFields(f); }

protected:
    // `b` may be null, which fixes `a` to the world.
    std::unique_ptr<btTypedConstraint> CreateConstraint(btRigidBody& a, btRigidBody* b, const glm::vec3& pa,
                                                        const glm::quat& ra, const glm::vec3& pb,
                                                        const glm::quat& rb) override;
};

} // namespace engine
