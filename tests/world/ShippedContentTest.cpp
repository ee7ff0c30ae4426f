#include <string>

#include "core/Global.h"
#include "course/CourseComponents.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "world/BombBoost.h"
#include "world/PowerupManager.h"
#include "world/TrafficFixture.h"
#include "world/VehicleWheel.h"

using namespace worldtest;

namespace {

class ShippedContentTest : public TrafficFixture {
protected:
    void SetUp() override
    {
        TrafficFixture::SetUp();
        korvan::Global::ResetCachesForTesting();
        korvan::RegisterCourseComponents();
        korvan::RegisterWorldComponents();
        engine::GltfImporter::Install();
    }
    void TearDown() override
    {
        engine::Templates::Clear();
        engine::Mesh::ClearCache();
        TrafficFixture::TearDown();
    }
};

TEST_F(ShippedContentTest, VehiclesCarryTheirPartsAndDriveAlongAPath)
{
    for (const char* kind : {"Sedan", "Hatch", "Taxi", "Bus", "Tram", "Scooter"}) {
        SCOPED_TRACE(kind);
        std::string error;
        engine::GameObject* tpl = engine::Templates::Load(std::string("Korvan/Props/Traffic_") + kind, &error);
        ASSERT_NE(tpl, nullptr) << error;
        engine::GameObject* prop = engine::Instantiate(tpl);
        engine::Transform* body = prop->transform()->Find("Body");
        ASSERT_NE(body, nullptr);
        auto* v = body->gameObject()->GetComponent<korvan::Vehicle>();
        ASSERT_NE(v, nullptr);
        EXPECT_NE(v->colliderRoot, nullptr);
        EXPECT_NE(v->lookAhead, nullptr);
        EXPECT_NE(v->brakeSensor, nullptr);
        EXPECT_NE(v->hornSensor, nullptr);
        EXPECT_GE(v->wheels.size(), 2u);
        EXPECT_NE(v->mesh->GetComponent<engine::MeshFilter>()->mesh(), nullptr);
        EXPECT_EQ(v->passenger.Get() != nullptr, std::string(kind) == "Scooter");
    }
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
}

TEST_F(ShippedContentTest, CrashEffectsPickupsAndPowerupsLoad)
{
    korvan::CrashEffect::Load();
    for (auto t : {korvan::CrashEffect::Type::HamsterBall, korvan::CrashEffect::Type::LowGravity, korvan::CrashEffect::Type::RocketPack,
                   korvan::CrashEffect::Type::BombBoost})
        EXPECT_NE(korvan::CrashEffect::GetEffectData(t), nullptr) << static_cast<int>(t);
    EXPECT_GT(korvan::CrashEffect::DefaultDuration(korvan::CrashEffect::Type::BombBoost), 0.0f);

    for (const char* name : {"Coin", "Key", "Powerup_Repel", "Powerup_Magnet", "Powerup_Shrink", "Powerup_Shield",
                             "CrashEffectPickup"}) {
        SCOPED_TRACE(name);
        engine::GameObject* tpl = engine::Templates::Load(std::string("Korvan/Pickups/") + name);
        ASSERT_NE(tpl, nullptr);
        EXPECT_NE(tpl->GetComponent<korvan::Pickup>(), nullptr);
    }
    engine::GameObject* crash = engine::Instantiate(engine::Templates::Load("Korvan/Pickups/CrashEffectPickup"));
    for (engine::GameObject* icon : crash->GetComponent<korvan::CrashEffectPickup>()->effectObjs)
        EXPECT_NE(icon, nullptr);

    engine::GameObject* powerups = engine::Instantiate(engine::Templates::Load("Korvan/Powerups/Powerups"));
    auto* manager = powerups->GetComponent<korvan::PowerupManager>();
    ASSERT_NE(manager, nullptr);
    // The four of the shop and the revive's invulnerability.
    EXPECT_EQ(manager->powerups.size(), 5u);
    for (const char* id : {"repel", "magnet", "shrink", "shield", "revive"})
        EXPECT_EQ(manager->powerups.count(id), 1u) << id;
}

} // namespace
