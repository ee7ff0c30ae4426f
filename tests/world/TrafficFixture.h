/*
 * Builds a small road scene for the traffic tests: a section holding a spawner, its path and its
 * control nodes, with cars assembled in code whenever the spawner asks for one. SetUp points the
 * spawner's static hooks at this fixture, so the grammar comes from `rules`, props from
 * MakeVehicleProp, and props given back land in `returned`. A test calls MakeSpawner, may adjust
 * nodes while the section is still off, then calls Activate. A further MakeSpawner call replaces
 * `section`, so Activate acts on the latest one.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "course/GenerationRules.h"
#include "course/SequenceProducer.h"
#include "course/TriggerZone.h"
#include "course/WorldSection.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Spline.h"
#include "world/Vehicle.h"
#include "world/VehicleControlNode.h"
#include "world/VehiclePassenger.h"
#include "world/VehicleSpawner.h"
#include "world/WorldFixture.h"

namespace worldtest {

constexpr int VEHICLE = 14;

// A section with one spawner along +z (path from z 0 to 100), nodes at the
// given z values, a two-kind grammar and vehicle props made on demand.
class TrafficFixture : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        engine::LayerMask::SetLayerName(VEHICLE, "Vehicle");
        rules = std::make_shared<korvan::GenerationRules>();
        // DrivingCars is also the symbol TrafficTest.cpp hands to its own SequenceProducer, so
        // renaming it here breaks the comparison of draws there.
        rules->Parse("DrivingCars\n\t%1 Car_A\n\t%1 Car_B\n");
        korvan::VehicleSpawner::propRules.Set([this] { return rules; });
        korvan::VehicleSpawner::propRulesState.Set([] { return 0; });
        korvan::VehicleSpawner::takeProp.Set([this](const std::string& name) { return MakeVehicleProp(name); });
        korvan::VehicleSpawner::returnProp.Set([this](engine::GameObject* prop) { returned.push_back(prop); });
    }

    void TearDown() override
    {
        // The hooks hold a pointer to this fixture, so the spawner's statics are reset while it
        // still exists and before the base shuts the engine down.
        korvan::VehicleSpawner::ResetStatics();
        WorldFixture::TearDown();
    }

    struct NodeSpec {
        float z;
        bool prewarm;
        bool respawn;
    };

    // The section (switched off until Activate) and its spawner.
    korvan::VehicleSpawner* MakeSpawner(const std::vector<NodeSpec>& specs, int maxActive, bool inverse = false)
    {
        section = engine::GameObject::Create("Section");
        // Off before anything is attached, so path, nodes and spawner settings are complete when
        // Activate wakes the components.
        section->SetActive(false);
        sectionComponent = section->AddComponent<korvan::WorldSection>();
        engine::GameObject* go = engine::GameObject::Create("Spawner", section->transform());
        engine::GameObject* pathObject = engine::GameObject::Create("Path", go->transform());
        auto* spline = pathObject->AddComponent<engine::Spline>();
        spline->SetPoints({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 50.0f}, {0.0f, 0.0f, 100.0f}});
        for (size_t i = 0; i < specs.size(); ++i) {
            engine::GameObject* n = engine::GameObject::Create("Node" + std::to_string(i), go->transform());
            // Objects are named in the order of `specs`, not in path order; tests find them by
            // that name.
            n->transform()->SetPosition({0.0f, 0.0f, specs[i].z});
            auto* node = n->AddComponent<korvan::VehicleControlNode>();
            node->allowPrewarmSpawn = specs[i].prewarm;
            node->respawnPoint = specs[i].respawn;
        }
        auto* s = go->AddComponent<korvan::VehicleSpawner>();
        s->maxActiveVehicles = maxActive;
        s->inversePath = inverse;
        return s;
    }

    void Activate(int32_t sectionSeed = 3)
    {
        section->SetActive(true);
        sectionComponent->Generate(sectionSeed);
    }

    // A vehicle prop: root, and "Body" with the vehicle, its parts and sensors.
    engine::GameObject* MakeVehicleProp(const std::string& name)
    {
        engine::GameObject* root = engine::GameObject::Create(name);
        root->SetActive(false);
        engine::GameObject* body = engine::GameObject::Create("Body", root->transform());
        body->SetLayer(VEHICLE);
        engine::GameObject* collision = engine::GameObject::Create("Collision", body->transform());
        collision->SetLayer(VEHICLE);
        // With a height of 1.4 the box spans y 0.05 to 1.45, clear of a road surface at 0.
        collision->transform()->SetLocalPosition({0.0f, 0.75f, 0.0f});
        collision->AddComponent<engine::BoxCollider>()->SetSize({1.8f, 1.4f, 4.0f});
        engine::GameObject::Create("LookAhead", body->transform())->transform()->SetLocalPosition({0.0f, 0.0f, 2.0f});
        engine::GameObject::Create("Mesh", body->transform());
        for (const char* sensor : {"BrakeSensor", "HornSensor"}) {
            engine::GameObject* s = engine::GameObject::Create(sensor, body->transform());
            // A length of 3 puts the sensor at z 2.5 to 5.5, half a unit ahead of the collision
            // box's front face at z 2.
            s->transform()->SetLocalPosition({0.0f, 0.75f, 4.0f});
            auto* c = s->AddComponent<engine::BoxCollider>();
            c->SetSize({1.6f, 1.2f, 3.0f});
            c->SetTrigger(true);
            auto* zone = s->AddComponent<korvan::TriggerZone>();
            // The mask takes a bit, not a layer number: 1 << 8 selects the rider's layer alone.
            zone->detectionLayer = engine::LayerMask(1 << KORVAN);
        }
        auto* rb = body->AddComponent<engine::Rigidbody>();
        rb->SetMass(1200.0f);
        body->AddComponent<korvan::Vehicle>();
        props.push_back(root);
        return root;
    }

    std::shared_ptr<korvan::GenerationRules> rules;
    engine::GameObject* section = nullptr;
    korvan::WorldSection* sectionComponent = nullptr;
    std::vector<engine::GameObject*> props;
    // In the order given back; a prop returned twice would appear twice.
    std::vector<engine::GameObject*> returned;
};

} // namespace worldtest
