#pragma once

#include "engine/physics/Joint.h"

namespace engine {

// A ball joint with a twist about the joint's axis between lowTwistLimit
// and highTwistLimit and a swing limited to swing1Limit about swingAxis and
// swing2Limit about the third axis (degrees): shoulders, hips, necks.
class CharacterJoint : public Joint {
public:
    CharacterJoint() = default;

    glm::vec3 swingAxis() const { return swingAxis_; }
    void SetSwingAxis(const glm::vec3& axis);
    float lowTwistLimit() const { return lowTwistLimit_; }
    float highTwistLimit() const { return highTwistLimit_; }
    void SetTwistLimits(float low, float high);
    float swing1Limit() const { return swing1Limit_; }
    float swing2Limit() const { return swing2Limit_; }
    void SetSwingLimits(float swing1, float swing2);

    static void RegisterFields(ComponentFields<CharacterJoint>& f) {
        Joint::RegisterFields(f);
        f.Field("swingAxis", &CharacterJoint::swingAxis_);
        f.Field("lowTwistLimit", &CharacterJoint::lowTwistLimit_);
        f.Field("highTwistLimit", &CharacterJoint::highTwistLimit_);
        f.Field("swing1Limit", &CharacterJoint::swing1Limit_);
        f.Field("swing2Limit", &CharacterJoint::swing2Limit_);
    }

protected:
    std::unique_ptr<btTypedConstraint> CreateConstraint(btRigidBody& a, btRigidBody* b, const glm::vec3& pa,
                                                        const glm::quat& ra, const glm::vec3& pb,
                                                        const glm::quat& rb) override;
    glm::vec3 SecondaryAxis() const override { return swingAxis_; }

private:
    glm::vec3 swingAxis_{0.0f, 1.0f, 0.0f};
    float lowTwistLimit_ = -20.0f;
    float highTwistLimit_ = 70.0f;
    float swing1Limit_ = 40.0f;
    float swing2Limit_ = 40.0f;
};

} // namespace engine
