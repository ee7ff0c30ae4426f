#include <optional>

#include "core/SplineObject.h"
#include "world/TrafficFixture.h"

using namespace worldtest;
using korvan::Vehicle;
using korvan::VehicleSpawner;

namespace {

class TrafficTest : public TrafficFixture {
protected:
    // The active vehicles' z positions, in pool order.
    std::vector<float> PlacedZ(const VehicleSpawner* s) const
    {
        std::vector<float> out;
        for (size_t i = 0; i < s->vehicles.size(); ++i)
            if (s->vehicleProps[i]->activeSelf())
                out.push_back(s->vehicles[i]->transform()->position().z);
        return out;
    }
};

TEST_F(TrafficTest, SeedsComeFromTheReplayOrAreDrawnSmallAndReported)
{
    std::vector<int32_t> reported;
    VehicleSpawner::onSetSeed.Set([&](int32_t seed) { reported.push_back(seed); });
    VehicleSpawner::onGetSeed.Set([] { return -1; });
    for (int i = 0; i < 20; ++i) {
        MakeSpawner({{10.0f, true, true}}, 1);
        Activate();
    }
    ASSERT_EQ(reported.size(), 20u);
    for (int32_t seed : reported) {
        EXPECT_GE(seed, 0);
        EXPECT_LT(seed, 32768); // fits the replay's 16-bit field
    }
    reported.clear();
    VehicleSpawner::onGetSeed.Set([] { return 0; });
    MakeSpawner({{10.0f, true, true}}, 1);
    Activate();
    EXPECT_TRUE(reported.empty());
}

TEST_F(TrafficTest, SpawnOrderFollowsTheGeneratorsDrawOrder)
{
    const int32_t seed = 1234;
    VehicleSpawner::onGetSeed.Set([] { return seed; });
    VehicleSpawner* s = MakeSpawner({{10.0f, true, true}, {40.0f, false, true}, {70.0f, true, true}}, 2);
    Activate();
    VehicleSpawner::bAllowUpdates = true;
    Step(2);

    // An independent run of the same draws: one Next() per kind, then per
    // prewarm spawn a node start and a vehicle start.
    engine::SeededRandom r(seed);
    std::vector<std::string> kinds;
    for (int i = 0; i < 2; ++i) {
        korvan::SequenceProducer producer(rules, "DrivingCars", std::make_shared<engine::SeededRandom>(r.Next()), 0);
        kinds.push_back(*producer.GetNextSymbol());
    }
    EXPECT_EQ(s->kinds, kinds);
    ASSERT_EQ(s->vehicles.size(), 2u);
    const float nodeZ[3] = {10.0f, 40.0f, 70.0f};
    const bool prewarmNode[3] = {true, false, true};
    bool allocated[3] = {false, false, false};
    bool used[2] = {false, false};
    std::vector<std::pair<int, float>> expected; // vehicle index, z
    for (int spawn = 0; spawn < 2; ++spawn) {
        int node = r.Next(0, 3);
        for (int k = 0; k < 3 && !(prewarmNode[node] && !allocated[node]); ++k)
            node = (node + 1) % 3;
        allocated[node] = true;
        int vehicle = r.Next(0, 2);
        if (used[vehicle])
            vehicle = 1 - vehicle;
        used[vehicle] = true;
        expected.emplace_back(vehicle, nodeZ[node]);
    }
    EXPECT_EQ(s->activeVehicles, 2);
    for (const auto& [vehicle, z] : expected) {
        SCOPED_TRACE(vehicle);
        EXPECT_NEAR(s->vehicles[static_cast<size_t>(vehicle)]->transform()->position().z, z, 1.0f);
        EXPECT_EQ(s->vehicles[static_cast<size_t>(vehicle)]->spawner, s);
    }

    // The same seed in another spawner places the same kinds at the same nodes.
    VehicleSpawner* twin = MakeSpawner({{10.0f, true, true}, {40.0f, false, true}, {70.0f, true, true}}, 2);
    Activate();
    Step(2);
    EXPECT_EQ(twin->kinds, s->kinds);
    EXPECT_EQ(twin->activeVehicles, 2);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(twin->vehicles[i]->transform()->position().z, s->vehicles[i]->transform()->position().z,
                    0.25f); // the first pair has driven two frames longer
}

TEST_F(TrafficTest, NodeWalkReportsTheLastNodeReached)
{
    VehicleSpawner* s = MakeSpawner({{70.0f, false, false}, {10.0f, false, false}, {40.0f, false, false}}, 1);
    Activate();
    VehicleSpawner::bAllowUpdates = true;
    Step(2);
    ASSERT_EQ(s->nodes.size(), 3u);
    EXPECT_NEAR(s->nodes[0]->tf, 0.1f, 1e-3f); // sorted along the driving direction
    EXPECT_NEAR(s->nodes[2]->tf, 0.7f, 1e-3f);
    struct Case {
        int current;
        float tf;
        int expected;
    };
    // Past the last node the walk ends there (it does not wrap round to the
    // first node and back to where it began).
    for (const Case& c : {Case{0, 0.05f, 0}, Case{0, 0.5f, 1}, Case{0, 0.8f, 2}, Case{1, 0.72f, 2}, Case{2, 0.05f, 2},
                          Case{1, 0.95f, 2}, Case{1, 0.45f, 1}}) {
        SCOPED_TRACE(c.current * 100 + static_cast<int>(c.tf * 100));
        EXPECT_EQ(s->UpdateControlNodeIndex(c.current, c.tf), c.expected);
    }

    // On an inverse path the nodes run from the far end.
    VehicleSpawner* inverse = MakeSpawner({{70.0f, false, false}, {10.0f, false, false}, {40.0f, false, false}}, 1, true);
    Activate();
    Step(2);
    EXPECT_NEAR(inverse->nodes[0]->tf, 0.7f, 1e-3f);
    EXPECT_NEAR(inverse->nodes[2]->tf, 0.1f, 1e-3f);
    EXPECT_EQ(inverse->UpdateControlNodeIndex(0, 0.5f), 0);
    EXPECT_EQ(inverse->UpdateControlNodeIndex(0, 0.3f), 1);
    EXPECT_EQ(inverse->UpdateControlNodeIndex(0, 0.05f), 2);
    EXPECT_FLOAT_EQ(inverse->UpdateLerp(10.0f, 3.0f), 7.0f);
    EXPECT_TRUE(inverse->IsAtEnd(0.0f));
}

TEST_F(TrafficTest, NodesOnAPlacementTakeItsPathParameter)
{
    // Node 0 stands beside the path at z 80, but its placement puts it 20
    // units along (the path's own spot counts, not the nearest point); node
    // 1 names no path and measures on the spawner's; node 2 has no
    // placement and is looked up by position.
    VehicleSpawner* s = MakeSpawner({{80.0f, true, true}, {0.0f, false, false}, {40.0f, false, false}}, 1);
    auto place = [&](int node, float offset, bool withPath) {
        engine::Transform* t = s->transform()->Find("Node" + std::to_string(node));
        t->SetPosition(t->position() + glm::vec3(6.0f, 0.0f, 0.0f));
        auto* so = t->gameObject()->AddComponent<korvan::SplineObject>();
        so->offset = offset;
        if (withPath)
            so->path = engine::Ref<engine::Spline>(t->parent()->Find("Path")->gameObject()->GetComponent<engine::Spline>());
        return so;
    };
    place(0, 20.0f, true);
    korvan::SplineObject* unnamed = place(1, 0.6f, false);
    unnamed->offsetType = korvan::SplineObject::OffsetType::Normal;
    unnamed->inverse = true;
    Activate();
    VehicleSpawner::bAllowUpdates = true;
    Step(2);
    ASSERT_EQ(s->nodes.size(), 3u);
    EXPECT_NEAR(s->nodes[0]->tf, 0.2f, 1e-3f);
    EXPECT_EQ(s->nodes[0]->gameObject()->name(), "Node0");
    EXPECT_NEAR(s->nodes[1]->tf, 0.4f, 1e-3f);
    EXPECT_EQ(s->nodes[1]->gameObject()->name(), "Node1");
    EXPECT_EQ(unnamed->path.Get(), s->path);
    EXPECT_NEAR(s->nodes[2]->tf, 0.4f, 1e-3f);
    // The placements never moved their nodes onto the path.
    EXPECT_NEAR(s->nodes[0]->transform()->position().z, 80.0f, 1e-4f);
    // The vehicle of the prewarm starts at node 0's parameter.
    ASSERT_EQ(s->activeVehicles, 1);
    EXPECT_NEAR(s->vehicles[0]->transform()->position().z, 20.0f, 0.5f);
}

TEST_F(TrafficTest, VehicleStatesOnAScriptedApproach)
{
    engine::GameObject* ground = engine::GameObject::Create("Ground");
    ground->transform()->SetPosition({0.0f, -0.5f, 50.0f});
    ground->AddComponent<engine::BoxCollider>()->SetSize({40.0f, 1.0f, 300.0f});
    korvan::Korvan* rider = MakeRider("Player", {5.0f, 0.0f, -200.0f});
    VehicleSpawner::onGetSeed.Set([] { return 7; });
    VehicleSpawner* s = MakeSpawner({{10.0f, true, true}, {90.0f, false, false}}, 1);
    Activate();
    VehicleSpawner::bAllowUpdates = true;
    Step(2);
    ASSERT_EQ(s->activeVehicles, 1);
    Vehicle* v = s->vehicles[0]->transform()->parent()->gameObject()->activeSelf() ? s->vehicles[0].Get() : nullptr;
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->state, Vehicle::VehicleState::Lerping);
    EXPECT_TRUE(v->rBody->isKinematic());

    // Far away it lerps along the path at its node's speed (5 units/s).
    const float z0 = v->transform()->position().z;
    Step(64);
    const float z1 = v->transform()->position().z;
    EXPECT_NEAR(z1 - z0, 5.0f, 1.0f);
    EXPECT_EQ(v->state, Vehicle::VehicleState::Lerping);

    // The window of 45 units is open at both ends.
    rider->transform()->SetPosition({5.0f, 0.0f, v->transform()->position().z - 45.5f});
    Step();
    EXPECT_EQ(v->state, Vehicle::VehicleState::Lerping);
    rider->transform()->SetPosition({5.0f, 0.0f, v->transform()->position().z - 40.0f});
    Step();
    EXPECT_TRUE(v->state == Vehicle::VehicleState::Physics || v->state == Vehicle::VehicleState::Stopped);
    EXPECT_FALSE(v->rBody->isKinematic());
    // Within reach it drives on its wheels' simulation or brakes; it settles
    // into driving at about its node's speed.
    Step(3 * 64);
    EXPECT_EQ(v->state, Vehicle::VehicleState::Physics);

    // The rider crashes into it (the board hits its collision shape, below
    // the body): the handbrake freezes it within a second.
    ASSERT_TRUE(korvan::Korvan::vehicleHandbrake.Invoke(*v->transform()->Find("Collision")->gameObject(), true));
    Step();
    EXPECT_EQ(v->state, Vehicle::VehicleState::Stopped);
    Step(70);
    EXPECT_TRUE(v->rBody->isKinematic());
    EXPECT_FALSE(v->bPhysicsEnabled);
    // After a revive it stays until the rider is far, then lerps on.
    korvan::Korvan::vehicleHandbrake.Invoke(*v->gameObject(), false);
    Step(5);
    EXPECT_EQ(v->state, Vehicle::VehicleState::Stopped);
    rider->transform()->SetPosition({5.0f, 0.0f, v->transform()->position().z + 46.0f});
    Step();
    EXPECT_EQ(v->state, Vehicle::VehicleState::Lerping);
    // More than 50 units behind the rider it leaves the road.
    rider->transform()->SetPosition({5.0f, 0.0f, v->transform()->position().z + 60.0f});
    Step();
    EXPECT_EQ(s->activeVehicles, 0);
    EXPECT_FALSE(v->transform()->parent()->gameObject()->activeSelf());
    EXPECT_EQ(v->spawner, nullptr);
}

TEST_F(TrafficTest, SteeringAngleIsSignedAboutUp)
{
    engine::GameObject* prop = MakeVehicleProp("Car_A");
    prop->SetActive(true);
    Vehicle* v = prop->transform()->Find("Body")->gameObject()->GetComponent<Vehicle>();
    const glm::vec3 from = v->lookAhead->position();
    for (float degrees : {-10.0f, 60.0f}) {
        const float r = glm::radians(degrees);
        v->currentTarget = from + glm::vec3(std::sin(r), 0.0f, std::cos(r)) * 10.0f;
        v->SteerToTarget();
        EXPECT_NEAR(v->steeringAngle, degrees, 1e-3f);
    }
}

} // namespace

#include "world/ExplosionTrigger.h"

namespace {

TEST_F(TrafficTest, ExplosionTriggerHidesTheVehicleFromCollisions)
{
    engine::GameObject* prop = MakeVehicleProp("Car_A");
    engine::Transform* body = prop->transform()->Find("Body");
    engine::GameObject* fx = engine::GameObject::Create("FX", body);
    engine::GameObject* boom = engine::GameObject::Create("Explosion", body);
    auto* trigger = boom->AddComponent<korvan::ExplosionTrigger>();
    trigger->FX = fx;
    trigger->meshToHide = body->Find("Mesh")->gameObject();
    prop->SetActive(true);
    EXPECT_FALSE(fx->activeSelf());
    trigger->Explode();
    EXPECT_TRUE(fx->activeSelf());
    EXPECT_FALSE(body->Find("Mesh")->gameObject()->activeSelf());
    EXPECT_FALSE(body->Find("Collision")->gameObject()->activeSelf());
    auto* rb = body->gameObject()->GetComponent<engine::Rigidbody>();
    EXPECT_TRUE(rb->isKinematic());
    EXPECT_FALSE(rb->detectCollisions());
}

} // namespace
