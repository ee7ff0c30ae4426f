/*
 * Runs small scenes through the engine's frame loop and checks how rigid bodies respond to forces,
 * drag, constraints, sleep, kinematic moves and interpolation. A typical test makes bodies with
 * the fixture's helpers, often turns gravity off to isolate one effect, advances by whole frames,
 * and compares transforms and velocities with values worked out by hand. Gravity and the fixed
 * time step are global settings, which tests set before the frames that depend on them. The last
 * test runs a whole pile twice and compares the results bit for bit.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "PhysicsTestSupport.h"

using namespace engine;
using namespace physicstest;

namespace {

class PhysicsBodyTest : public PhysicsFixture {};

TEST_F(PhysicsBodyTest, FallingBoxLandsRestsAndSleeps) {
    Ground();
    Rigidbody* box = BodyBox("Box", {0, 3, 0});
    ASSERT_TRUE(box->isRegistered());
    // Under a gravity of 9.81, a quarter second gives a fall of about 0.3 and a speed of about
    // 2.5, so both bounds below leave room.
    RunSeconds(0.25f);
    EXPECT_LT(box->transform()->position().y, 3.0f - 0.2f) << "gravity pulls it down";
    EXPECT_LT(box->velocity().y, -1.0f);
    RunSeconds(5.0f);
    // The resting height is half the box's edge above ground level.
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
    EXPECT_NEAR(glm::length(box->velocity()), 0.0f, 1e-3f);
    EXPECT_TRUE(box->IsSleeping());
    // A push wakes it.
    box->AddForce({0, 0, 5}, ForceMode::VelocityChange);
    EXPECT_FALSE(box->IsSleeping());
    Run(2);
    // Two steps at 5 units per second cover at most 0.17; the low bound allows for friction with
    // the ground.
    EXPECT_GT(box->transform()->position().z, 0.05f);
}

TEST_F(PhysicsBodyTest, ForceModesChangeVelocityAsDocumented) {
    Physics::SetGravity({0, 0, 0});
    struct Case {
        ForceMode mode;
        glm::vec3 expected; // velocity after one step of a force (4, 0, 0) on mass 2
    };
    // With a step of 1/60 s the expected speeds are 0.033, 0.067, 2 and 4. Force and Impulse
    // divide by the mass; Force and Acceleration are scaled by the step.
    const Case cases[] = {
        {ForceMode::Force, {4.0f / 2.0f * STEP, 0, 0}},
        {ForceMode::Acceleration, {4.0f * STEP, 0, 0}},
        {ForceMode::Impulse, {4.0f / 2.0f, 0, 0}},
        {ForceMode::VelocityChange, {4.0f, 0, 0}},
    };
    for (const Case& c : cases) {
        Rigidbody* rb = BodySphere("S", {0, 10, 0}, 0.5f, 2.0f);
        rb->SetAngularDrag(0.0f);
        rb->AddForce({4, 0, 0}, c.mode);
        Run(1);
        EXPECT_NEAR(rb->velocity().x, c.expected.x, 1e-4f) << "mode " << static_cast<int>(c.mode);
        // Continuous forces last one step only.
        Run(1);
        // A force that was not cleared after its step would double the first two cases here.
        EXPECT_NEAR(rb->velocity().x, c.expected.x, 1e-4f) << "mode " << static_cast<int>(c.mode);
        // The next sphere is made at the same spot, so the old one goes first and a frame runs in
        // between; overlapping bodies would push each other apart.
        Object::Destroy(rb->gameObject());
        Run(1);
    }
}

TEST_F(PhysicsBodyTest, TorqueModesAndSpinLimit) {
    Physics::SetGravity({0, 0, 0});
    // A solid sphere of mass 2, radius 0.5: I = 2/5 m r^2 = 0.2.
    Rigidbody* rb = BodySphere("S", {0, 10, 0}, 0.5f, 2.0f);
    rb->SetAngularDrag(0.0f);
    EXPECT_NEAR(rb->inertiaTensor().x, 0.2f, 1e-4f);
    rb->AddTorque({0, 0.1f, 0}, ForceMode::Impulse);
    // An impulse of 0.1 over an inertia of 0.2 gives 0.5 radians per second, readable before any
    // step has run.
    EXPECT_NEAR(rb->angularVelocity().y, 0.5f, 1e-4f);
    // VelocityChange leaves out the inertia, so exactly 1 is added to the 0.5.
    rb->AddRelativeTorque({0, 1.0f, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb->angularVelocity().y, 1.5f, 1e-4f);
    rb->AddTorque({0, 100.0f, 0}, ForceMode::VelocityChange);
    // The body now asks for about 101.5 radians per second; the limit is checked after a step has
    // run.
    Run(1);
    EXPECT_NEAR(glm::length(rb->angularVelocity()), 7.0f, 1e-3f) << "default limit";
    rb->SetMaxAngularVelocity(30.0f);
    rb->AddTorque({0, 100.0f, 0}, ForceMode::VelocityChange);
    Run(1);
    EXPECT_NEAR(glm::length(rb->angularVelocity()), 30.0f, 1e-3f);
}

TEST_F(PhysicsBodyTest, DragDampsVelocity) {
    Physics::SetGravity({0, 0, 0});
    Rigidbody* rb = BodySphere("S", {0, 10, 0});
    rb->SetDrag(2.0f);
    rb->SetVelocity({6, 0, 0});
    // This leaves about 0.839. Smooth exponential decay would give 6 * e^-2, about 0.812, which
    // the tolerance tells apart, so the per-step formula itself is under test.
    Run(60);
    // Each of the 60 steps divides by (1 + 2/60).
    EXPECT_NEAR(rb->velocity().x, 6.0f * std::pow(1.0f / (1.0f + 2.0f * STEP), 60.0f), 1e-3f);
}

TEST_F(PhysicsBodyTest, ExplosionForceFallsOffAndLifts) {
    Physics::SetGravity({0, 0, 0});
    // Spheres of radius 0.5 whose surfaces lie 1 and 3 units from the blast
    // (radius 4), and one beyond it.
    Rigidbody* near = BodySphere("Near", {1.5f, 0, 0});
    Rigidbody* far = BodySphere("Far", {-3.5f, 0, 0});
    Rigidbody* outside = BodySphere("Out", {0, 0, 6});
    for (Rigidbody* rb : {near, far, outside}) {
        rb->AddExplosionForce(8.0f, {0, 0, 0}, 4.0f, 0.0f, ForceMode::VelocityChange);
    }
    // Strength falls off linearly with the distance to the surface: 8 * 0.75 = 6 here, and 8 *
    // 0.25 = 2 the other way for the far sphere.
    EXPECT_NEAR(near->velocity().x, 8.0f * (1.0f - 1.0f / 4.0f), 0.05f);
    EXPECT_NEAR(far->velocity().x, -8.0f * (1.0f - 3.0f / 4.0f), 0.05f);
    // The surface of this sphere is 5.5 away, past the radius of 4, so its velocity stays exactly
    // zero.
    EXPECT_EQ(outside->velocity(), glm::vec3(0.0f));
    // An upwards modifier lowers the blast centre, so bodies beside it rise.
    Rigidbody* lifted = BodySphere("Lifted", {0, 0, -2.0f});
    // The blast centre drops to (0, -2, 0), so the push points equally up and along -z: 5 * 0.707
    // = 3.54 on each axis. The bounds of 3 hold only if a radius of 0 means no falloff.
    lifted->AddExplosionForce(5.0f, {0, 0, 0}, 0.0f, 2.0f, ForceMode::VelocityChange);
    EXPECT_GT(lifted->velocity().y, 3.0f);
    EXPECT_LT(lifted->velocity().z, -3.0f);
}

TEST_F(PhysicsBodyTest, CentreOfMassFollowsTheColliders) {
    GameObject* go = GameObject::Create("Body");
    go->transform()->SetPosition({10, 5, 0});
    auto* rb = go->AddComponent<Rigidbody>();
    EXPECT_EQ(rb->centerOfMass(), glm::vec3(0.0f));
    GameObject* a = GameObject::Create("A", go->transform());
    a->transform()->SetLocalPosition({1, 0, 0});
    a->AddComponent<BoxCollider>();
    GameObject* b = GameObject::Create("B", go->transform());
    b->transform()->SetLocalPosition({-1, 0, 0});
    b->AddComponent<BoxCollider>()->SetSize({2, 1, 1}); // twice the volume
    // Weighted by volume: (1 * 1 + 2 * -1) / 3 = -1/3.
    const glm::vec3 expected(-1.0f / 3.0f, 0, 0);
    EXPECT_NEAR(rb->centerOfMass().x, expected.x, 1e-5f);
    EXPECT_NEAR(rb->worldCenterOfMass().x, 10.0f + expected.x, 1e-4f);
    EXPECT_EQ(rb->attachedColliders().size(), 2u);
    // Given in the body's own space, so from a height of 5 the world centre lands at 4.
    rb->SetCenterOfMass({0, -1, 0});
    EXPECT_NEAR(rb->worldCenterOfMass().y, 4.0f, 1e-4f);
    // Moving the centre of mass leaves the object where it is.
    EXPECT_NEAR(go->transform()->position().x, 10.0f, 1e-5f);
    // The body's position is the object's origin, not its centre of mass, so changing the centre
    // must not shift it.
    EXPECT_NEAR(rb->position().x, 10.0f, 1e-4f);
    // A force through the centre of mass does not turn the body.
    Physics::SetGravity({0, 0, 0});
    rb->AddForceAtPosition({0, 0, 10}, rb->worldCenterOfMass(), ForceMode::Impulse);
    EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.0f, 1e-5f);
    // An arm of 1 along x and a push along z give a torque about y. Its sign is negative, hence
    // the absolute value below.
    rb->AddForceAtPosition({0, 0, 10}, rb->worldCenterOfMass() + glm::vec3(1, 0, 0), ForceMode::Impulse);
    EXPECT_GT(std::abs(rb->angularVelocity().y), 0.1f);
}

TEST_F(PhysicsBodyTest, GravitySwitchRelativeForcesSleepAndKinematicTurns) {
    Rigidbody* floating = BodySphere("Floating", {0, 10, 0});
    floating->SetUseGravity(false);
    Rigidbody* falling = BodySphere("Falling", {5, 10, 0});
    Run(30);
    // Exact comparison is fine, as a body without gravity or velocity has nothing added to its
    // position.
    EXPECT_EQ(floating->transform()->position(), glm::vec3(0, 10, 0));
    EXPECT_LT(falling->transform()->position().y, 9.0f);
    floating->SetUseGravity(true);
    Run(10);
    EXPECT_LT(floating->velocity().y, -1.0f);

    // A relative force acts along the body's own axes.
    Physics::SetGravity({0, 0, 0});
    Rigidbody* turned = BodyBox("Turned", {0, 0, 20});
    turned->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    // The frame lets the body take up the turn made through its transform before the relative
    // force is applied.
    Run(1);
    turned->AddRelativeForce({0, 0, 3}, ForceMode::VelocityChange); // local +z is world +x
    EXPECT_NEAR(turned->velocity().x, 3.0f, 1e-4f);
    EXPECT_NEAR(turned->velocity().z, 0.0f, 1e-4f);
    turned->Sleep();
    EXPECT_TRUE(turned->IsSleeping());
    // Sleep also clears the 3 units per second just given, so the frames below leave the position
    // exactly as it was.
    EXPECT_EQ(turned->velocity(), glm::vec3(0.0f));
    const glm::vec3 asleep = turned->transform()->position();
    Run(5);
    EXPECT_EQ(turned->transform()->position(), asleep);
    turned->WakeUp();
    EXPECT_FALSE(turned->IsSleeping());

    // A kinematic paddle turned by MoveRotation reaches the rotation in one
    // step and knocks a box aside.
    Rigidbody* paddle = BodyBox("Paddle", {0, 0, 40}, {4, 1, 0.2f});
    paddle->SetKinematic(true);
    // Seen from the pivot, the box sits about 1.6 out and 22 degrees round. The paddle reaches 2
    // out and turns 6 degrees a step, so it meets the box within the first four steps.
    Rigidbody* box = BodyBox("Box", {1.5f, 0, 39.4f}, glm::vec3(0.5f)); // where the +x end turns to
    const glm::quat target = glm::angleAxis(glm::radians(60.0f), glm::vec3(0, 1, 0));
    for (int i = 1; i <= 10; ++i) {
        // The argument is the absolute rotation to reach, not an increment, so the tenth call asks
        // for 60 degrees.
        paddle->MoveRotation(glm::angleAxis(glm::radians(6.0f * static_cast<float>(i)), glm::vec3(0, 1, 0)));
        Run(1);
    }
    // A quaternion and its negation are the same rotation, so the sign of the dot product is
    // ignored.
    EXPECT_GT(std::abs(glm::dot(paddle->transform()->rotation(), target)), 1.0f - 1e-5f);
    EXPECT_NEAR(paddle->transform()->position().z, 40.0f, 1e-4f);
    EXPECT_GT(glm::length(box->velocity()), 0.1f) << "swept aside";
}

TEST_F(PhysicsBodyTest, KinematicBodiesIgnoreForcesAndPushWhenMoved) {
    Physics::SetGravity({0, 0, 0});
    Rigidbody* pusher = BodyBox("Pusher", {0, 0, 0});
    pusher->SetKinematic(true);
    pusher->AddForce({100, 0, 0}, ForceMode::VelocityChange);
    Run(1);
    EXPECT_EQ(pusher->transform()->position(), glm::vec3(0.0f));

    // The faces start 0.2 apart. At 0.05 per step the pusher closes that gap in four steps and
    // pushes for the rest.
    Rigidbody* target = BodyBox("Target", {1.2f, 0, 0});
    for (int i = 1; i <= 30; ++i) {
        pusher->MovePosition({0.05f * static_cast<float>(i), 0, 0});
        Run(1);
    }
    EXPECT_NEAR(pusher->transform()->position().x, 1.5f, 1e-4f);
    // The pusher ends at 1.5 with its front face at 2, which puts the centre of a touching box at
    // 2.5; the bound allows a little overlap.
    EXPECT_GT(target->transform()->position().x, 2.4f) << "pushed ahead of the kinematic box";
    EXPECT_GT(target->velocity().x, 0.0f);

    // A teleport by the transform moves the body without sweeping.
    target->SetVelocity({0, 0, 0});
    // Velocity was zeroed and gravity is off, so only the teleport can account for the height
    // after the step.
    target->transform()->SetPosition({0, 20, 0});
    Run(1);
    EXPECT_NEAR(target->transform()->position().y, 20.0f, 1e-3f);
}

TEST_F(PhysicsBodyTest, ConstraintsFreezeAxes) {
    Ground();
    Rigidbody* rb = BodyBox("Box", {0, 2, 0});
    // X stays free: the box must drift sideways while gravity and the torque have no effect on it.
    rb->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
    rb->SetVelocity({1, 0, 0});
    rb->AddTorque({0, 0, 50}, ForceMode::VelocityChange);
    Run(30);
    EXPECT_NEAR(rb->transform()->position().y, 2.0f, 1e-4f);
    EXPECT_GT(rb->transform()->position().x, 0.3f);
    EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.0f, 1e-5f);
    rb->SetConstraints(RigidbodyConstraints::None);
    Run(60);
    // Lifting the constraints has to let gravity act again: within a second the box falls from 2
    // to well below 1.
    EXPECT_LT(rb->transform()->position().y, 1.0f);
}

TEST_F(PhysicsBodyTest, DisablingABodyLeavesItsCollidersAsScenery) {
    Ground();
    Rigidbody* rb = BodyBox("Box", {0, 3, 0});
    rb->SetEnabled(false);
    EXPECT_FALSE(rb->isRegistered());
    auto* collider = rb->GetComponent<BoxCollider>();
    EXPECT_TRUE(collider->isRegistered());
    // The collider stays in the world but belongs to no body, so nothing moves it and the height
    // below stays exactly 3.
    EXPECT_EQ(collider->attachedRigidbody(), nullptr);
    Run(30);
    EXPECT_EQ(rb->transform()->position().y, 3.0f);
    rb->SetEnabled(true);
    // Enabling the body takes the existing collider back without it being added again.
    EXPECT_EQ(collider->attachedRigidbody(), rb);
    Run(30);
    EXPECT_LT(rb->transform()->position().y, 3.0f);
}

TEST_F(PhysicsBodyTest, InterpolatedBodiesMoveSmoothlyBetweenSteps) {
    // Two frames per physics step: the interpolated body stands between its
    // last two step poses on the frame without a step, the plain one jumps.
    Time::SetFixedDeltaTime(2.0f * STEP);
    Physics::SetGravity({0, 0, 0});
    Rigidbody* smooth = BodySphere("Smooth", {0, 0, 0});
    smooth->SetInterpolation(RigidbodyInterpolation::Interpolate);
    Rigidbody* plain = BodySphere("Plain", {0, 5, 0});
    smooth->SetVelocity({6, 0, 0});
    plain->SetVelocity({6, 0, 0});
    std::vector<float> smoothX;
    std::vector<float> plainX;
    for (int frame = 0; frame < 8; ++frame) {
        Run(1);
        smoothX.push_back(smooth->transform()->position().x);
        plainX.push_back(plain->transform()->position().x);
    }
    // 6 units per second: 0.2 per step of 1/30 s, 0.1 per frame.
    for (size_t i = 2; i < smoothX.size(); ++i) {
        // The first difference is skipped, since interpolation needs two step poses before it
        // moves evenly.
        EXPECT_NEAR(smoothX[i] - smoothX[i - 1], 0.1f, 1e-3f) << "frame " << i;
    }
    int still = 0;
    for (size_t i = 1; i < plainX.size(); ++i) {
        // Eight frames hold about four steps, so roughly every other pair of neighbours is equal;
        // three is the lower bound.
        still += plainX[i] == plainX[i - 1] ? 1 : 0;
    }
    EXPECT_GE(still, 3) << "without interpolation it waits for the next step";
    // The physics pose itself is the step's, not the interpolated one.
    EXPECT_NEAR(smooth->position().x, plain->position().x, 1e-4f);
    // Game code moving an interpolated body wins over the interpolation.
    smooth->transform()->SetPosition({50, 0, 0});
    // Two frames include a physics step, so stale step poses would have had their chance to pull
    // the body back to its old place.
    Run(2);
    EXPECT_GT(smooth->transform()->position().x, 49.9f);
}

TEST_F(PhysicsBodyTest, BodiesNestedBelowAnInterpolatedOneKeepTheirOwnMotion) {
    // A limb chain as a ragdoll's bones nest, each body below the one above,
    // two frames per step: placing the parent between its step poses carries
    // the transforms below along, which must not drag their bodies back.
    Time::SetFixedDeltaTime(2.0f * STEP);
    Physics::SetGravity({0, 0, 0});
    std::vector<Rigidbody*> chain;
    for (const char* name : {"Pelvis", "Leg", "Foot", "Toe"}) {
        Rigidbody* rb = BodySphere(name, {0, 0, 0}, 0.2f);
        if (!chain.empty()) {
            // With false the child keeps its local values rather than its world pose; the next
            // line then sets it 1 above its parent. At radius 0.2 the spheres do not touch.
            rb->transform()->SetParent(chain.back()->transform(), false);
            rb->transform()->SetLocalPosition({0, 1, 0});
        }
        rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
        chain.push_back(rb);
    }
    Rigidbody* toe = chain.back();
    // The last link is left plain on purpose: its parent is placed between steps, yet its own
    // transform must stay at its step pose.
    toe->SetInterpolation(RigidbodyInterpolation::None);
    for (Rigidbody* rb : chain) {
        rb->SetVelocity({18, 0, 0});
    }
    for (int frame = 0; frame < 32; ++frame) {
        Run(1);
        const float x = chain[0]->transform()->position().x;
        // The bound leaves out the toe, which moves in whole steps and is checked separately.
        for (size_t i = 1; i + 1 < chain.size(); ++i) {
            EXPECT_NEAR(chain[i]->transform()->position().x, x, 1e-3f) << "frame " << frame << " " << i;
        }
        EXPECT_NEAR(toe->transform()->position().x, toe->position().x, 1e-3f) << "frame " << frame << ": at its step pose";
    }
    for (Rigidbody* rb : chain) {
        // 32 frames at two per step make 16 steps of 0.6 each, so 9.6 in all. A body dragged back
        // by its parent's placement would fall short.
        EXPECT_NEAR(rb->position().x, 18.0f * 16.0f * 2.0f * STEP, 1e-2f) << rb->gameObject()->name();
        EXPECT_NEAR(rb->velocity().x, 18.0f, 1e-3f) << rb->gameObject()->name();
    }
}

// Bullet state of every body, as raw bits.
std::vector<float> RunScene() {
    // Starts and ends an engine of its own, so none may be running on entry. The fixed frame time
    // keeps the wall clock out of the result.
    Engine::Options options;
    options.steppedDeltaTime = STEP;
    Engine::Init(options);
    Time::SetFixedDeltaTime(STEP);
    PhysicsFixture::Ground();
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 12; ++i) {
        const float f = static_cast<float>(i);
        // Positions come from sine and cosine of the index, not from random numbers: uneven enough
        // to topple the pile, yet the same in both runs.
        Rigidbody* rb = i % 2 == 0 ? PhysicsFixture::BodyBox("B", {std::sin(f) * 0.6f, 1.0f + f * 1.1f, std::cos(f) * 0.6f})
                                   : PhysicsFixture::BodySphere("S", {std::cos(f) * 0.5f, 1.0f + f * 1.1f, 0.3f});
        rb->transform()->SetRotation(glm::angleAxis(f * 0.7f, glm::normalize(glm::vec3(1, 2, 3))));
        bodies.push_back(rb);
    }
    for (int frame = 0; frame < 240; ++frame) {
        Engine::Step();
    }
    std::vector<float> state;
    for (Rigidbody* rb : bodies) {
        const glm::vec3 p = rb->transform()->position();
        const glm::quat q = rb->transform()->rotation();
        const glm::vec3 v = rb->velocity();
        // Ten floats per body, 120 in all, copied out before the shutdown below takes the bodies
        // away.
        state.insert(state.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z, v.x, v.y, v.z});
    }
    Engine::Shutdown();
    return state;
}

TEST_F(PhysicsBodyTest, IdenticalRunsGiveIdenticalStates) {
    // Ends the fixture's engine first, because RunScene brings up its own.
    Engine::Shutdown();
    const std::vector<float> first = RunScene();
    const std::vector<float> second = RunScene();
    ASSERT_EQ(first.size(), second.size());
    // Compares bits rather than values, so even a difference in the last digit or between 0 and -0
    // fails.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // The pile did something worth comparing.
    EXPECT_LT(first[1], 12.0f);
}

} // namespace
