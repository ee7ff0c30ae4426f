/*
 * Puts a four-wheeled car on flat ground and checks its suspension, drive, brakes and steering,
 * plus the friction curve on its own. SetUp builds the car and sorts its wheels into front and
 * rear, Drive writes the controls to them, and the tests let time run before reading the body and
 * wheels. Expected values are worked out from mass, gravity, torque and wheel radius, with
 * tolerances for what the simulation adds.
 */
#include <cmath>

#include "PhysicsTestSupport.h"
#include "engine/physics/WheelCollider.h"

using namespace engine;
using namespace physicstest;

namespace {

class PhysicsWheelTest : public PhysicsFixture {
protected:
    // A 1000 kg car with four wheels, rear-wheel drive, front-wheel steering.
    void SetUp() override {
        PhysicsFixture::SetUp();
        Ground();
        GameObject* car = GameObject::Create("Car");
        // With a radius of 0.35 and a suspension travel of 0.3 the wheels touch down at a height
        // of 0.65, so the car starts in the air and drops onto its springs.
        car->transform()->SetPosition({0, 1.0f, 0});
        body = car->AddComponent<Rigidbody>();
        body->SetMass(1000.0f);
        car->AddComponent<BoxCollider>()->SetSize({1.8f, 0.5f, 4.0f});
        for (float x : {-0.9f, 0.9f}) {
            // Forward is +z, so the sign of z decides which list the wheel joins.
            for (float z : {-1.4f, 1.4f}) {
                GameObject* w = GameObject::Create("Wheel", car->transform());
                w->transform()->SetLocalPosition({x, 0, z});
                auto* wheel = w->AddComponent<WheelCollider>();
                wheel->radius = 0.35f;
                (z > 0 ? front : rear).push_back(wheel);
            }
        }
    }

    // The values stay on the wheels until the next call, so each call has to give all three;
    // braking, for instance, passes a motor torque of 0.
    void Drive(float motor, float brake, float steer) {
        for (WheelCollider* w : rear) {
            w->motorTorque = motor;
            w->brakeTorque = brake;
        }
        for (WheelCollider* w : front) {
            w->brakeTorque = brake;
            w->steerAngle = steer;
        }
    }

    float Speed() const { return glm::length(body->velocity()); }

    Rigidbody* body = nullptr;
    std::vector<WheelCollider*> front;
    std::vector<WheelCollider*> rear;
};

TEST_F(PhysicsWheelTest, SettlesOnItsSuspension) {
    RunSeconds(3.0f);
    for (WheelCollider* w : front) {
        ASSERT_TRUE(w->isGrounded());
        EXPECT_EQ(w->attachedRigidbody(), body);
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_EQ(hit.collider->gameObject()->name(), "Ground");
        // 9810 N over four wheels is 2452.5 N each, and 2452.5 / 35000 gives the 0.07 of
        // compression used below.
        EXPECT_NEAR(hit.force, 1000.0f * 9.81f / 4.0f, 150.0f) << "each wheel carries a quarter";
        glm::vec3 p;
        glm::quat q;
        w->GetWorldPose(p, q);
        EXPECT_NEAR(p.y, 0.35f, 0.01f) << "the tyre stands on the ground";
    }
    // Spring 35000: a quarter of the weight compresses it by 0.07 of its 0.3.
    EXPECT_NEAR(body->transform()->position().y, 0.35f + 0.3f - 0.07f, 0.02f);
    EXPECT_LT(Speed(), 0.05f);
    EXPECT_NEAR(glm::dot(body->transform()->up(), glm::vec3(0, 1, 0)), 1.0f, 1e-3f);
}

TEST_F(PhysicsWheelTest, DrivesBrakesAndSteers) {
    // The car has to land first, since wheels in the air could not push it.
    RunSeconds(1.0f);
    Drive(400.0f, 0.0f, 0.0f);
    RunSeconds(2.0f);
    // Two wheels of 400 N m at 0.35 m: about 2.3 m/s^2 for 2 s.
    EXPECT_NEAR(body->velocity().z, 4.6f, 0.8f);
    EXPECT_NEAR(body->velocity().x, 0.0f, 0.05f);
    for (WheelCollider* w : rear) {
        // 4.6 m/s on a wheel of 0.35 m is about 2.1 turns a second, or 125 rpm, so 60 is a loose
        // lower bound.
        EXPECT_GT(w->rpm(), 60.0f);
    }
    Drive(0.0f, 3000.0f, 0.0f);
    RunSeconds(2.0f);
    EXPECT_LT(Speed(), 0.1f) << "the brakes stop it";

    Drive(400.0f, 0.0f, 25.0f);
    RunSeconds(3.0f);
    const glm::vec3 forward = body->transform()->forward();
    // The car has driven straight so far, so its forward x was near 0; 0.2 means it has turned by
    // at least 11 degrees or so.
    EXPECT_GT(forward.x, 0.2f) << "a positive steer angle turns it right";
    EXPECT_GT(body->transform()->position().x, 0.5f);
}

TEST_F(PhysicsWheelTest, FrictionCurveShape) {
    // The checks below show how the values pair up: slip 0.4 gives 1.0 and slip 0.8 gives 0.5,
    // each multiplied by the last value, 2.0. Past 0.8 the curve is flat, and a negative slip
    // gives the same positive result.
    const WheelFrictionCurve curve{0.4f, 1.0f, 0.8f, 0.5f, 2.0f};
    EXPECT_EQ(curve.Evaluate(0.0f), 0.0f);
    EXPECT_NEAR(curve.Evaluate(0.4f), 2.0f, 1e-5f);
    EXPECT_NEAR(curve.Evaluate(-0.4f), 2.0f, 1e-5f);
    EXPECT_GT(curve.Evaluate(0.2f), 0.0f);
    EXPECT_LT(curve.Evaluate(0.2f), 2.0f);
    EXPECT_NEAR(curve.Evaluate(0.8f), 1.0f, 1e-5f);
    EXPECT_NEAR(curve.Evaluate(5.0f), 1.0f, 1e-5f);
    EXPECT_LT(curve.Evaluate(0.6f), 2.0f);
    EXPECT_GT(curve.Evaluate(0.6f), 1.0f);
}

} // namespace
