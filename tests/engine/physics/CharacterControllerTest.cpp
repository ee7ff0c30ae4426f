#include <cmath>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"
#include "engine/physics/CharacterController.h"

using namespace engine;
using namespace physicstest;

namespace {

// Keeps the hits of its controller's moves.
class HitLog : public Component, public ControllerColliderHitReceiver {
public:
    void OnControllerColliderHit(const ControllerColliderHit& hit) override { hits.push_back(hit); }
    std::vector<ControllerColliderHit> hits;
};

class CharacterControllerTest : public PhysicsFixture {
protected:
    // A capsule of radius 0.5 and height 2 standing with its feet at `feet`.
    CharacterController* Make(const glm::vec3& feet) {
        GameObject* go = GameObject::Create("Rider");
        go->transform()->SetPosition(feet);
        auto* cc = go->AddComponent<CharacterController>();
        cc->SetCenter({0, 1, 0});
        cc->SetRadius(0.5f);
        cc->SetHeight(2.0f);
        cc->SetSkinWidth(0.01f);
        cc->SetStepOffset(0.3f);
        cc->SetSlopeLimit(45.0f);
        log = go->AddComponent<HitLog>();
        return cc;
    }

    // Moves by `velocity` for `seconds` in steps of 1/60 s, with gravity
    // pulling down when `fall` is set (the controller keeps no speed).
    static void Drive(CharacterController* cc, const glm::vec3& velocity, float seconds, bool fall = true) {
        const int steps = static_cast<int>(seconds / STEP + 0.5f);
        for (int i = 0; i < steps; ++i) {
            glm::vec3 move = velocity * STEP;
            if (fall) {
                move.y -= 0.2f;
            }
            cc->Move(move);
        }
    }

    static GameObject* Ramp(float degrees, float length) {
        // A slab tilted about x, rising along +z from z 0.
        GameObject* ramp = Box("Ramp", {0, 0, 0}, {10, 0.2f, length});
        const float a = glm::radians(degrees);
        ramp->transform()->SetRotation(glm::angleAxis(-a, glm::vec3(1, 0, 0)));
        ramp->transform()->SetPosition({0, std::sin(a) * length * 0.5f - 0.1f / std::cos(a), std::cos(a) * length * 0.5f});
        return ramp;
    }

    HitLog* log = nullptr;
};

TEST_F(CharacterControllerTest, StandsOnGroundAndReportsBelow) {
    Ground();
    CharacterController* cc = Make({0, 0.5f, 0});
    const CollisionFlags flags = cc->Move({0, -1, 0});
    EXPECT_TRUE(HasFlag(flags, CollisionFlags::Below));
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(cc->transform()->position().y, 0.01f, 0.005f) << "resting a skin width above the ground";
    ASSERT_FALSE(log->hits.empty());
    EXPECT_EQ(log->hits[0].collider->gameObject()->name(), "Ground");
    EXPECT_NEAR(log->hits[0].normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(log->hits[0].controller, cc);
    EXPECT_NEAR(log->hits[0].moveLength, 1.0f, 1e-5f);
    // Walking on level ground keeps the feet on it.
    Drive(cc, {0, 0, 5}, 1.0f);
    EXPECT_NEAR(cc->transform()->position().z, 5.0f, 0.01f);
    EXPECT_NEAR(cc->transform()->position().y, 0.01f, 0.005f);
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(CharacterControllerTest, StopsAtWallsAndSlidesAlongThem) {
    Ground();
    Box("Wall", {0, 2, 5.5f}, {20, 4, 1}); // face at z 5
    CharacterController* cc = Make({0, 0.01f, 0});
    Drive(cc, {0, 0, 10}, 1.0f);
    const glm::vec3 p = cc->transform()->position();
    EXPECT_NEAR(p.z, 5.0f - 0.5f - 0.01f, 0.01f);
    EXPECT_TRUE(HasFlag(cc->collisionFlags(), CollisionFlags::Sides));
    bool hitWall = false;
    for (const auto& h : log->hits) {
        if (h.collider->gameObject()->name() == "Wall") {
            hitWall = true;
            EXPECT_NEAR(h.normal.z, -1.0f, 1e-3f);
        }
    }
    EXPECT_TRUE(hitWall);
    // Into the wall at 45 degrees: the sideways part carries on.
    Drive(cc, glm::vec3(5, 0, 5), 1.0f);
    EXPECT_NEAR(cc->transform()->position().x, 5.0f, 0.05f);
    EXPECT_NEAR(cc->transform()->position().z, 4.49f, 0.01f);
}

TEST_F(CharacterControllerTest, NoTunnellingThroughAThinWallAtSpeed) {
    Ground();
    Box("Thin", {0, 2, 10}, {20, 4, 0.02f});
    CharacterController* cc = Make({0, 0.01f, 0});
    // 40 units per second at 1/60 s: 0.67 per move, far more than the wall.
    Drive(cc, {0, 0, 40}, 1.0f);
    EXPECT_LT(cc->transform()->position().z, 10.0f - 0.5f);
    EXPECT_GT(cc->transform()->position().z, 10.0f - 0.6f);
    // A thin wall turned across the path, met at a shallow angle.
    Box("Slanted", {30, 2, 0}, {0.02f, 4, 40})->transform()->SetRotation(
        glm::angleAxis(glm::radians(10.0f), glm::vec3(0, 1, 0)));
    Physics::SyncTransforms(); // turned after it was made, in the same frame
    cc->transform()->SetPosition({26, 0.01f, -10});
    Drive(cc, {40, 0, 6}, 1.0f);
    EXPECT_LT(cc->transform()->position().x, 30.0f + std::tan(glm::radians(10.0f)) * cc->transform()->position().z);
}

TEST_F(CharacterControllerTest, ClimbsStepsUpToTheStepOffset) {
    Ground();
    Box("Curb", {0, 0.1f, 5.5f}, {20, 0.2f, 1});   // 0.2 high at z 5..6
    Box("Ledge", {10, 0.25f, 5.5f}, {4, 0.5f, 1}); // 0.5 high
    CharacterController* cc = Make({0, 0.01f, 0});
    Drive(cc, {0, 0, 4}, 1.5f);
    EXPECT_GT(cc->transform()->position().z, 5.5f) << "up the curb";
    EXPECT_NEAR(cc->transform()->position().y, 0.21f, 0.01f);

    // The round bottom meets a ledge's edge before its face: a 0.5 ledge
    // (too high) stops the capsule short with its feet on the ground.
    cc->transform()->SetPosition({10, 0.01f, 0});
    Drive(cc, {0, 0, 4}, 1.5f);
    EXPECT_LT(cc->transform()->position().z, 5.0f - 0.3f) << "stopped by the ledge";
    EXPECT_GT(cc->transform()->position().z, 4.4f);
    EXPECT_NEAR(cc->transform()->position().y, 0.01f, 0.01f);

    // Without a step offset even the curb stops it.
    cc->SetStepOffset(0.0f);
    cc->transform()->SetPosition({0, 0.01f, 0});
    Drive(cc, {0, 0, 4}, 1.5f);
    EXPECT_LT(cc->transform()->position().z, 5.0f - 0.3f) << "no step offset, no climbing";
    EXPECT_NEAR(cc->transform()->position().y, 0.01f, 0.01f);
}

TEST_F(CharacterControllerTest, WalksUpGentleRampsNotSteepOnes) {
    Ground();
    Ramp(20.0f, 20.0f);
    CharacterController* cc = Make({0, 0.01f, -2});
    Drive(cc, {0, 0, 5}, 2.0f);
    const glm::vec3 p = cc->transform()->position();
    EXPECT_GT(p.z, 6.0f);
    EXPECT_NEAR(p.y, std::tan(glm::radians(20.0f)) * p.z, 0.1f) << "on the ramp";
    EXPECT_TRUE(cc->isGrounded());

    Object::Destroy(GameObject::Find("Ramp"));
    Run(1);
    Ramp(60.0f, 10.0f);
    Physics::SyncTransforms();
    cc->transform()->SetPosition({0, 0.01f, -2});
    Drive(cc, {0, 0, 5}, 2.0f);
    EXPECT_LT(cc->transform()->position().y, 0.5f) << "too steep to climb";
    EXPECT_LT(cc->transform()->position().z, 0.3f);
}

TEST_F(CharacterControllerTest, CeilingsStopRisesAndReportAbove) {
    Box("Ceiling", {0, 3.5f, 0}, {10, 1, 10}); // underside at 3
    CharacterController* cc = Make({0, 0, 0});
    const CollisionFlags flags = cc->Move({0, 5, 0});
    EXPECT_TRUE(HasFlag(flags, CollisionFlags::Above));
    EXPECT_NEAR(cc->transform()->position().y, 1.0f - 0.01f, 0.01f);
}

TEST_F(CharacterControllerTest, PassesTriggersIgnoredPairsAndOwnColliders) {
    Ground();
    GameObject* zone = Box("Zone", {0, 1, 3}, {4, 2, 1});
    zone->GetComponent<BoxCollider>()->SetTrigger(true);
    ContactLog::Entries().clear();
    AddLog(zone, "zone");
    GameObject* gate = Box("Gate", {0, 1, 8}, {4, 2, 0.5f});
    CharacterController* cc = Make({0, 0.01f, 0});
    cc->gameObject()->AddComponent<BoxCollider>()->SetSize({3, 3, 3}); // its own: never in the way
    Physics::IgnoreCollision(cc, gate->GetComponent<Collider>());
    for (int i = 0; i < 60; ++i) {
        cc->Move({0, -0.1f, 12 * STEP});
        Run(1);
    }
    EXPECT_NEAR(cc->transform()->position().z, 12.0f, 0.01f);
    const auto& entries = ContactLog::Entries();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "zone.TriggerEnter:Rider"), entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "zone.TriggerExit:Rider"), entries.end());
    for (const auto& h : log->hits) {
        EXPECT_NE(h.collider->gameObject()->name(), "Zone");
        EXPECT_NE(h.collider->gameObject()->name(), "Gate");
    }
}

TEST_F(CharacterControllerTest, SizeCentreAndEnabling) {
    Ground();
    CharacterController* cc = Make({0, 0.01f, 0});
    EXPECT_NEAR(cc->bottomSphereCenter().y, 0.51f, 1e-5f);
    EXPECT_NEAR(cc->topSphereCenter().y, 1.51f, 1e-5f);
    Box("Beam", {0, 1.8f, 5}, {10, 0.4f, 1}); // underside at 1.6
    Drive(cc, {0, 0, 5}, 1.5f);
    EXPECT_LT(cc->transform()->position().z, 4.6f) << "too tall to pass";
    // Crouched: shorter capsule, centre lowered.
    cc->SetHeight(1.4f);
    cc->SetCenter({0, 0.7f, 0});
    EXPECT_NEAR(cc->topSphereCenter().y, 0.01f + 0.7f + 0.2f, 1e-4f);
    Drive(cc, {0, 0, 5}, 1.5f);
    EXPECT_GT(cc->transform()->position().z, 6.0f);

    cc->SetEnabled(false);
    const glm::vec3 before = cc->transform()->position();
    EXPECT_EQ(cc->Move({0, 0, 1}), CollisionFlags::None);
    EXPECT_EQ(cc->transform()->position(), before);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(before + glm::vec3(0, 1, -3), {0, 0, 1}, hit, 5.0f)) << "gone from the world";
    cc->SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast(before + glm::vec3(0, 1, -3), {0, 0, 1}, hit, 5.0f));
    EXPECT_EQ(hit.collider, cc);
}

TEST_F(CharacterControllerTest, HitReceiverMaySwitchOffEverythingItTouched) {
    // A crash handler that hides what was hit and the rider with it empties
    // the physics world from inside the move.
    struct Crash : Component, ControllerColliderHitReceiver {
        void OnControllerColliderHit(const ControllerColliderHit& hit) override {
            ++calls;
            hit.gameObject()->SetActive(false);
            gameObject()->SetActive(false);
        }
        int calls = 0;
    };
    GameObject* ground = Ground();
    CharacterController* cc = Make({0, 0.5f, 0});
    auto* crash = cc->gameObject()->AddComponent<Crash>();
    EXPECT_TRUE(HasFlag(cc->Move({0, -1, 0}), CollisionFlags::Below));
    EXPECT_EQ(crash->calls, 1);
    EXPECT_FALSE(cc->isRegistered());
    EXPECT_TRUE(PhysicsWorld::All().empty()) << "the empty world is let go";
    Object::Destroy(crash);
    Run(2);
    // Both back: a new world, and the controller stands on the ground again.
    ground->SetActive(true);
    cc->gameObject()->SetActive(true);
    EXPECT_TRUE(HasFlag(cc->Move({0, -1, 0}), CollisionFlags::Below));
    EXPECT_EQ(PhysicsWorld::All().size(), 1u);
}

TEST_F(CharacterControllerTest, PushesNothingButBlocksBodies) {
    Ground();
    CharacterController* cc = Make({0, 0.01f, 0});
    Rigidbody* crate = BodyBox("Crate", {0, 0.5f, 3});
    Run(30);
    Drive(cc, {0, 0, 5}, 1.0f);
    EXPECT_NEAR(crate->transform()->position().z, 3.0f, 0.01f);
    EXPECT_NEAR(cc->transform()->position().z, 2.0f, 0.02f);
    // A falling body lands on the capsule.
    Rigidbody* ball = BodySphere("Ball", {0, 4, cc->transform()->position().z});
    RunSeconds(0.5f);
    EXPECT_GT(ball->transform()->position().y, 2.0f);
}

} // namespace
