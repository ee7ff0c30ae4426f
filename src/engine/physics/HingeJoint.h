#pragma once

#include "engine/physics/Joint.h"

namespace engine {

// Limits of a hinge, in degrees.
struct JointLimits {
    float min = 0.0f;
    float max = 0.0f;
};

// A hinge about the joint's axis, optionally limited (knees, elbows, doors).
class HingeJoint : public Joint {
public:
    HingeJoint() = default;

    bool useLimits() const { return useLimits_; }
    void SetUseLimits(bool use);
    JointLimits limits() const { return {limitMin_, limitMax_}; }
    void SetLimits(const JointLimits& limits);
    // The hinge angle in degrees (0 at the rest pose), while active.
    float angle() const;

    static void RegisterFields(ComponentFields<HingeJoint>& f) {
        Joint::RegisterFields(f);
        f.Field("useLimits", &HingeJoint::useLimits_);
        f.Field("limitMin", &HingeJoint::limitMin_);
        f.Field("limitMax", &HingeJoint::limitMax_);
    }

protected:
    std::unique_ptr<btTypedConstraint> CreateConstraint(btRigidBody& a, btRigidBody* b, const glm::vec3& pa,
                                                        const glm::quat& ra, const glm::vec3& pb,
                                                        const glm::quat& rb) override;

private:
    bool useLimits_ = false;
    float limitMin_ = 0.0f;
    float limitMax_ = 0.0f;
};

} // namespace engine
