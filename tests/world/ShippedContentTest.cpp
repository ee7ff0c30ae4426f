#include <functional>
#include <set>
#include <string>

#include "core/Global.h"
#include "core/Layers.h"
#include "engine/io/Resources.h"
#include "course/CourseComponents.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Spline.h"
#include "rider/GrindRail.h"
#include "rider/TrickHint.h"
#include "rider/TriggerTrick.h"
#include "world/BombBoost.h"
#include "world/DistanceBooster.h"
#include "world/Pickup.h"
#include "world/PropImpactEffect.h"
#include "world/Repellable.h"
#include "world/Resizable.h"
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

// Every object of the shipped course and world templates is on a layer of
// the game's layer table (or a built-in one).
TEST_F(ShippedContentTest, TemplatesUseTheGamesLayerTable)
{
    std::set<int> known = {0, 1, 2, 4, 5};
    for (const korvan::Layers::Entry& e : korvan::Layers::TABLE)
        known.insert(e.layer);
    std::set<int> seen;
    int objects = 0;
    std::function<void(const engine::Transform*, const std::string&)> walk = [&](const engine::Transform* t,
                                                                                const std::string& where) {
        ++objects;
        seen.insert(t->gameObject()->layer());
        EXPECT_EQ(known.count(t->gameObject()->layer()), 1u) << where << "/" << t->gameObject()->name() << " is on layer "
                                                           << t->gameObject()->layer();
        for (size_t i = 0; i < t->childCount(); ++i)
            walk(t->GetChild(i), where + "/" + t->gameObject()->name());
    };
    for (const char* folder : {"Sections", "Props", "Pickups", "Powerups", "CrashEffects"}) {
        for (const auto& path : engine::Resources::ListFolder(std::string("Korvan/") + folder)) {
            auto located = engine::Resources::Locate(path, {".json"});
            if (!located || located->extension() != ".json")
                continue;
            std::string error;
            engine::GameObject* tpl = engine::Templates::Load(path, &error);
            ASSERT_NE(tpl, nullptr) << path << ": " << error;
            walk(tpl->transform(), folder);
        }
    }
    EXPECT_GT(objects, 1000);
    // The table's rider, traffic and powerup layers are the ones in use.
    for (int layer : {korvan::Layers::ENVIRONMENT, korvan::Layers::HAZARD, korvan::Layers::VEHICLE,
                      korvan::Layers::PEDESTRIAN, korvan::Layers::GRIND, korvan::Layers::POWERUP_REPEL,
                      korvan::Layers::POWERUP_RESIZE, korvan::Layers::HAMSTER_BALL})
        EXPECT_EQ(seen.count(layer), 1u) << layer;
}

// The course's pieces stand in the shipped sections and props: a grind
// rail on every rail of a section (with its spline beside it), trick
// volumes and hints at the ramps and gaps, the key and booster spots, the
// distance booster's helicopter with its grab points, and loose street
// furniture the push and shrink powerups can throw and shrink.
TEST_F(ShippedContentTest, SectionsAndPropsCarryTheCoursePieces)
{
    auto load = [](const std::string& path) {
        std::string error;
        engine::GameObject* tpl = engine::Templates::Load(path, &error);
        EXPECT_NE(tpl, nullptr) << path << ": " << error;
        return tpl;
    };
    int rails = 0;
    for (const auto& path : engine::Resources::ListFolder("Korvan/Sections")) {
        auto located = engine::Resources::Locate(path, {".json"});
        if (!located || located->extension() != ".json")
            continue;
        engine::GameObject* section = load(path);
        ASSERT_NE(section, nullptr);
        if (engine::Transform* holder = section->transform()->Find("Rails"))
            for (size_t i = 0; i < holder->childCount(); ++i) {
                engine::GameObject* rail = holder->GetChild(i)->gameObject();
                auto* grind = rail->GetComponent<korvan::GrindRail>();
                ASSERT_NE(grind, nullptr) << path << "/" << rail->name();
                EXPECT_NE(rail->GetComponent<engine::Spline>(), nullptr) << path;
                ++rails;
            }
        const bool trickSpot = path.find("Ramp_Kicker") != std::string::npos ||
                               path.find("Ramp_Launch") != std::string::npos || path.find("_Gap_") != std::string::npos;
        EXPECT_EQ(!section->GetComponentsInChildren<korvan::TriggerTrick>(true).empty(), trickSpot) << path;
        EXPECT_EQ(!section->GetComponentsInChildren<korvan::TrickHint>(true).empty(), trickSpot) << path;
        for (korvan::TriggerTrick* volume : section->GetComponentsInChildren<korvan::TriggerTrick>(true))
            EXPECT_NE(volume->trick, korvan::KorvanTrick::None) << path;
    }
    EXPECT_GE(rails, 15);

    engine::GameObject* booster = load("Korvan/Props/Booster_Helicopter");
    ASSERT_NE(booster, nullptr);
    auto* carrier = booster->GetComponentInChildren<korvan::DistanceBooster>(true);
    ASSERT_NE(carrier, nullptr);
    EXPECT_NE(carrier->actionCamera.Get(), nullptr);
    EXPECT_NE(carrier->attachPoint.Get(), nullptr);
    EXPECT_NE(carrier->attachStartPoint.Get(), nullptr);
    engine::GameObject* key = load("Korvan/Props/Pickup_Key");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(key->GetComponent<korvan::Pickup>(), nullptr);
    EXPECT_EQ(key->GetComponent<korvan::Pickup>()->pickupType, "Key");

    for (const char* prop : {"Prop_Bin_Street", "Prop_Hydrant_Red", "Prop_Crate"}) {
        engine::GameObject* p = load(std::string("Korvan/Props/") + prop);
        ASSERT_NE(p, nullptr);
        EXPECT_NE(p->GetComponent<korvan::Repellable>(), nullptr) << prop;
        EXPECT_NE(p->GetComponent<korvan::Resizable>(), nullptr) << prop;
        EXPECT_NE(p->GetComponent<korvan::PropImpactEffect>(), nullptr) << prop;
        ASSERT_NE(p->GetComponent<engine::Rigidbody>(), nullptr) << prop;
        EXPECT_TRUE(p->GetComponent<engine::Rigidbody>()->isKinematic()) << prop;
    }
}

} // namespace
