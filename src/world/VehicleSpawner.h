#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/base/Hook.h"
#include "engine/base/SeededRandom.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Task.h"
#include "world/Vehicle.h"

namespace engine {
class GameObject;
class Spline;
} // namespace engine

namespace korvan {

class GenerationRules;
class VehicleControlNode;
class WorldSection;

// Fills one course section with traffic along its path (the spline on the
// child "Path"): the kinds come from the prop grammar's "DrivingCars", the
// vehicles are props of the course builder's pool, and every choice comes
// from the spawner's own generator, whose seed passes through two replay
// hooks so that a replay rebuilds the same traffic.
class VehicleSpawner : public engine::Component {
public:
    static constexpr const char* DEFAULT_AXIOM = "DrivingCars";
    // Fresh seeds are drawn in 0..SEED_LIMIT - 1: they fit the replay's
    // 16-bit seed field.
    static constexpr int32_t SEED_LIMIT = 32768;

    // The replay's stored seed (-1: none, draw a fresh one) and its record of
    // a fresh seed.
    static engine::Hook<int32_t()> onGetSeed;
    static engine::Hook<void(int32_t)> onSetSeed;
    // The run has started and its intro is over (the run state machine);
    // without it the run counts as started.
    static engine::Hook<bool()> gameStartedAndIntroOver;
    // The prop source (the course builder's pool unless replaced) and the
    // prop grammar with its logic state.
    static engine::Hook<engine::GameObject*(const std::string& name)> takeProp;
    static engine::Hook<void(engine::GameObject* prop)> returnProp;
    static engine::Hook<std::shared_ptr<GenerationRules>()> propRules;
    static engine::Hook<int32_t()> propRulesState;
    static bool bAllowUpdates;
    static engine::SeededRandom& globalSeeder();

    int32_t maxActiveVehicles = 1;
    int32_t activeVehicles = 0;
    float minSpawnDelay = 1.0f;
    float maxSpawnDelay = 2.0f;
    std::string axiom = DEFAULT_AXIOM;
    // Handles: the props live at the scene root and may be gone first.
    std::vector<engine::Ref<Vehicle>> vehicles;
    std::vector<engine::Ref<engine::GameObject>> vehicleProps;
    engine::Spline* path = nullptr;
    std::vector<VehicleControlNode*> nodes;
    bool inversePath = false;
    float timeEnabled = 0.0f;
    std::shared_ptr<engine::SeededRandom> rng;
    WorldSection* section = nullptr;
    // The kinds drawn for the pool, in order (kept for diagnostics and tests).
    std::vector<std::string> kinds;

    static void RegisterFields(engine::ComponentFields<VehicleSpawner>& f)
    {
        f.Field("maxActiveVehicles", &VehicleSpawner::maxActiveVehicles);
        f.Field("minSpawnDelay", &VehicleSpawner::minSpawnDelay);
        f.Field("maxSpawnDelay", &VehicleSpawner::maxSpawnDelay);
        f.Field("axiom", &VehicleSpawner::axiom);
        f.Field("inversePath", &VehicleSpawner::inversePath);
    }

    static void ResetStatics();

    void Generate(const std::shared_ptr<engine::SeededRandom>& sectionRng);
    void TearDown();
    void Despawn(Vehicle& vehicle);
    void UpdateTargets(Vehicle& vehicle);
    float GetNearestPointTF(const glm::vec3& position) const;
    float TFToDistance(float tf) const;
    float DistanceToTF(float distance) const;
    int32_t UpdateControlNodeIndex(int32_t currentNodeIndex, float vehicleTf) const;
    VehicleControlNode* GetControlNode(int32_t index) const;
    void GetPositionAndRotation(float tf, glm::vec3& position, glm::quat& rotation) const;
    float UpdateLerp(float distance, float increase) const { return inversePath ? distance - increase : distance + increase; }
    bool IsAtEnd(float tf) const { return inversePath ? tf <= 0.0f : tf >= 1.0f; }

    void InitPool();
    void LoadNodes();
    void ClearPool();
    // The node index for a spawn, or -1; the vehicle index, or -1.
    int32_t GetRandomSpawn(bool prewarm);
    int32_t GetNextVehicleIndex();
    // Places a pooled vehicle at a node and sets it driving.
    void Place(int32_t nodeIndex, int32_t vehicleIndex);

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::Task Spawn();
};

} // namespace korvan
