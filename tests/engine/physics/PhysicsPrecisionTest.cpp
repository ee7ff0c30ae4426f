#include <cmath>
#include <vector>

#include "PhysicsTestSupport.h"
#include "engine/physics/CharacterController.h"

using namespace engine;
using namespace physicstest;

namespace {

// The course runs along +z for kilometres: what happens 20 km out must match
// what happens at the origin.
class PhysicsPrecisionTest : public PhysicsFixture {
protected:
    struct Outcome {
        float restHeight;     // a dropped box resting on the ground
        float rayDistance;    // a ray down onto the ground from 3 units up
        float wallClearance;  // a controller driven into a wall
        float rampHeight;     // a controller after running up a ramp
    };

    Outcome Measure(float z) {
        const glm::vec3 base(0, 0, z);
        Ground(0.0f, base);
        Box("Wall", base + glm::vec3(5, 1, 20.5f), {4, 2, 1}); // face at z + 20
        GameObject* ramp = Box("Ramp", base + glm::vec3(-5, 0, 14), {3, 0.2f, 24});
        ramp->transform()->SetRotation(glm::angleAxis(glm::radians(-10.0f), glm::vec3(1, 0, 0)));
        Rigidbody* box = BodyBox("Box", base + glm::vec3(0, 2, 0));

        GameObject* rider = GameObject::Create("Rider");
        rider->transform()->SetPosition(base + glm::vec3(5, 0.02f, 0));
        auto* cc = rider->AddComponent<CharacterController>();
        cc->SetCenter({0, 1, 0});
        cc->SetSkinWidth(0.01f);
        GameObject* climber = GameObject::Create("Climber");
        climber->transform()->SetPosition(base + glm::vec3(-5, 0.02f, 3));
        auto* up = climber->AddComponent<CharacterController>();
        up->SetCenter({0, 1, 0});
        up->SetSkinWidth(0.01f);

        for (int frame = 0; frame < 240; ++frame) {
            cc->Move({0, -0.05f, 10 * STEP});
            up->Move({0, -0.2f, 4 * STEP});
            Run(1);
        }
        Outcome o{};
        o.restHeight = box->transform()->position().y;
        RaycastHit hit;
        EXPECT_TRUE(Physics::Raycast(base + glm::vec3(2, 3, 2), {0, -1, 0}, hit));
        o.rayDistance = hit.distance;
        o.wallClearance = (z + 20.0f) - rider->transform()->position().z;
        o.rampHeight = climber->transform()->position().y;
        return o;
    }
};

TEST_F(PhysicsPrecisionTest, TwentyKilometresOutBehavesAsAtTheOrigin) {
    const Outcome home = Measure(0.0f);
    PhysicsWorld* world = PhysicsWorld::All().front();
    EXPECT_EQ(world->origin(), glm::vec3(0.0f));
    Engine::Shutdown();
    Engine::Options options;
    options.steppedDeltaTime = STEP;
    Engine::Init(options);
    Time::SetFixedDeltaTime(STEP);

    const Outcome far = Measure(20000.0f);
    world = PhysicsWorld::All().front();
    EXPECT_NEAR(world->origin().z, 20000.0f, 256.0f) << "the world keeps its origin near the action";
    // Float world positions at 20 km step by 2 mm; the physics itself must
    // not add to that.
    EXPECT_NEAR(far.restHeight, home.restHeight, 2e-3f);
    EXPECT_NEAR(far.rayDistance, home.rayDistance, 2e-3f);
    EXPECT_NEAR(far.wallClearance, home.wallClearance, 4e-3f);
    EXPECT_NEAR(far.rampHeight, home.rampHeight, 4e-3f);
    EXPECT_NEAR(home.restHeight, 0.5f, 0.02f);
    EXPECT_NEAR(home.rayDistance, 3.0f, 1e-3f);
    EXPECT_NEAR(home.wallClearance, 0.51f, 0.01f);
    EXPECT_GT(home.rampHeight, 0.8f);
}

TEST_F(PhysicsPrecisionTest, MovingTheOriginIsInvisibleToGameCode) {
    // A long road of 50-unit pieces (as the course is built) and a
    // controller running along it across many moves of the origin.
    for (int i = 0; i < 150; ++i) {
        Box("Road", {0, -0.5f, 25.0f + 50.0f * static_cast<float>(i) - 10.0f}, {10, 1, 50});
    }
    Rigidbody* box = BodyBox("Passenger", {2, 3, 0});
    box->SetKinematic(true);
    GameObject* rider = GameObject::Create("Rider");
    rider->transform()->SetPosition({0, 0.02f, 0});
    auto* cc = rider->AddComponent<CharacterController>();
    cc->SetCenter({0, 1, 0});
    const float speed = 120.0f;
    float lastZ = rider->transform()->position().z;
    int rebases = 0;
    glm::vec3 lastOrigin(0.0f);
    for (int frame = 0; frame < 60 * 50; ++frame) {
        cc->Move({0, -0.05f, speed * STEP});
        box->MovePosition(rider->transform()->position() + glm::vec3(2, 3, 0));
        Run(1);
        const float z = rider->transform()->position().z;
        ASSERT_NEAR(z - lastZ, speed * STEP, 3e-3f) << "frame " << frame;
        lastZ = z;
        const glm::vec3 origin = PhysicsWorld::All().front()->origin();
        if (origin != lastOrigin) {
            ++rebases;
            lastOrigin = origin;
        }
    }
    EXPECT_GE(rebases, 10);
    EXPECT_NEAR(rider->transform()->position().y, 0.02f, 0.02f);
    EXPECT_NEAR(box->transform()->position().z, lastZ, 1.0f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(rider->transform()->position() + glm::vec3(0, 5, 0), {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, cc) << "the controller is where its object is";
}

} // namespace
