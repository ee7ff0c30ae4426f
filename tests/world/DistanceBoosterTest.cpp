#include "engine/render/Camera.h"
#include "world/DistanceBooster.h"
#include "world/WorldFixture.h"

using namespace worldtest;

namespace {

class DistanceBoosterTest : public WorldFixture {};

TEST_F(DistanceBoosterTest, GrabsOnceFliesAheadAndDrops)
{
    korvan::Korvan* rider = MakeRider("Player", {0.0f, 0.0f, 0.0f});
    engine::GameObject* carrier = engine::GameObject::Create("Booster");
    carrier->transform()->SetPosition({0.0f, 6.0f, 5.0f});
    engine::GameObject* attach = engine::GameObject::Create("AttachPoint", carrier->transform());
    auto* booster = carrier->AddComponent<korvan::DistanceBooster>();
    booster->attachPoint = attach->transform();
    booster->actionCamera = engine::GameObject::Create("ActionCamera", carrier->transform())->AddComponent<engine::Camera>();
    booster->xOffset = 2.0f;
    int starts = 0, ends = 0;
    korvan::DistanceBooster::notifyHeliGrabStart.Set([&](korvan::Korvan&) { ++starts; });
    korvan::DistanceBooster::notifyHeliGrabEnd.Set([&](korvan::Korvan&) { ++ends; });
    std::vector<bool> overrides;
    korvan::DistanceBooster::setCameraOverride.Set([&](engine::Transform* t) { overrides.push_back(t != nullptr); });

    auto* collider = rider->GetComponent<engine::SphereCollider>();
    booster->OnTriggerEnter(*collider);
    EXPECT_TRUE(booster->hasRun);
    EXPECT_EQ(booster->attachedKorvan, rider);
    EXPECT_EQ(rider->transform()->parent(), attach->transform());
    EXPECT_EQ(starts, 1);
    booster->OnTriggerEnter(*collider); // once per use of its section
    EXPECT_EQ(starts, 1);

    // The grab lasts 2 s, then the flight 5 s, aiming 20 ahead at altitude
    // 15 (no section: the path is where the carrier is).
    // (2 s is a whole number of frames: the grab's time runs out on zero.)
    Step(2 * 64 + 1);
    EXPECT_GT(booster->travelTimeRemaining, 0.0f);
    const glm::vec3 target = booster->FlightTarget(carrier->transform()->position());
    EXPECT_NEAR(target.y - carrier->transform()->position().y, 15.0f, 1e-3f);
    EXPECT_NEAR(target.z - carrier->transform()->position().z, 20.0f, 1e-3f);
    EXPECT_NEAR(std::abs(target.x - carrier->transform()->position().x), 2.0f, 1e-3f);
    Step(5 * 64 + 2);
    EXPECT_EQ(booster->attachedKorvan, nullptr);
    EXPECT_EQ(ends, 1);
    EXPECT_NE(rider->transform()->parent(), attach->transform());
    EXPECT_GT(carrier->transform()->position().z, 40.0f);
    EXPECT_EQ(overrides, (std::vector<bool>{true, false}));

    // Recycled with its section: back home, ready again.
    carrier->SetActive(false);
    EXPECT_FALSE(booster->hasRun);
    EXPECT_EQ(carrier->transform()->position(), glm::vec3(0.0f, 6.0f, 5.0f));
    korvan::DistanceBooster::notifyHeliGrabStart.Clear();
    korvan::DistanceBooster::notifyHeliGrabEnd.Clear();
    korvan::DistanceBooster::setCameraOverride.Clear();
}

} // namespace
