// The head's look-at constraint: it turns toward its target within its
// limits and leaves the head alone without one or once the head is thrown.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Object.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "RiderTestSupport.h"
#include "rider/LookAtConstraint.h"

using korvan::LookAtConstraint;

namespace {

class LookAtConstraintTest : public ridertest::RiderFixture {
protected:
    void SetUp() override
    {
        RiderFixture::SetUp();
        head = engine::GameObject::Create("Head");
        constraint = head->AddComponent<LookAtConstraint>();
        target = engine::GameObject::Create("Target")->transform();
    }

    engine::GameObject* head = nullptr;
    LookAtConstraint* constraint = nullptr;
    engine::Transform* target = nullptr;
};

TEST_F(LookAtConstraintTest, LimitsHoldEachAngleOnItsSide)
{
    // Below 180 the low limit holds, above it 360 - the high limit.
    EXPECT_FLOAT_EQ(LookAtConstraint::Limit(20.0f, 30.0f, 45.0f), 20.0f);
    EXPECT_FLOAT_EQ(LookAtConstraint::Limit(60.0f, 30.0f, 45.0f), 30.0f);
    EXPECT_FLOAT_EQ(LookAtConstraint::Limit(300.0f, 30.0f, 45.0f), 315.0f);
    EXPECT_FLOAT_EQ(LookAtConstraint::Limit(330.0f, 30.0f, 45.0f), 330.0f);
    EXPECT_FLOAT_EQ(LookAtConstraint::Limit(0.0f, 30.0f, 45.0f), 0.0f);
}

TEST_F(LookAtConstraintTest, TurnsTowardItsTargetWithinTheYawLimit)
{
    // Ahead and a little to the right: the head turns fully toward it.
    target->SetPosition({1.0f, 0.0f, 4.0f});
    constraint->SetTarget(target);
    for (int i = 0; i < 60; ++i)
        constraint->Step(1.0f / 30.0f);
    const glm::vec3 toTarget = glm::normalize(target->position());
    EXPECT_GT(glm::dot(head->transform()->forward(), toTarget), 0.999f);
    // Straight to the side: held at the yaw limit (80 degrees).
    target->SetPosition({-5.0f, 0.0f, -0.5f});
    for (int i = 0; i < 120; ++i)
        constraint->Step(1.0f / 30.0f);
    const float yaw = head->transform()->localEulerAngles().y;
    EXPECT_NEAR(yaw, 360.0f - constraint->maxYawAngle, 0.5f);
}

TEST_F(LookAtConstraintTest, NoTargetOrAThrownHeadLeavesTheHeadAsItIs)
{
    target->SetPosition({3.0f, 0.0f, 3.0f});
    constraint->Step(0.1f);
    EXPECT_GT(glm::dot(head->transform()->forward(), glm::vec3(0, 0, 1)), 0.9999f);
    // A ragdoll head (its body no longer kinematic) is the physics' to turn.
    head->AddComponent<engine::Rigidbody>()->SetKinematic(false);
    constraint->SetTarget(target);
    constraint->Step(0.5f);
    EXPECT_GT(glm::dot(head->transform()->forward(), glm::vec3(0, 0, 1)), 0.9999f);
    // A destroyed target is forgotten, not followed.
    head->GetComponent<engine::Rigidbody>()->SetKinematic(true);
    engine::Object::Destroy(target->gameObject());
    Run(1);
    EXPECT_EQ(constraint->target(), nullptr);
    constraint->Step(0.5f);
}

} // namespace
