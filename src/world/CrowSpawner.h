#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class GameObject;
}

namespace korvan {

class ObjectPool;

// The scene's one pool of flying crows (the ObjectPool on its object, with a
// template named "Crow") and the rate limit of crows that take off one at a
// time: between minSpawnDelayRate and maxSpawnDelayRate seconds apart.
class CrowSpawner : public engine::Component {
public:
    static CrowSpawner* instance;

    ObjectPool* crowPool = nullptr;
    float minSpawnDelayRate = 1.0f;
    float maxSpawnDelayRate = 5.0f;
    float nextCrowTime = 0.0f;

    static void RegisterFields(engine::ComponentFields<CrowSpawner>& f)
    {
        f.Field("minSpawnDelayRate", &CrowSpawner::minSpawnDelayRate);
        f.Field("maxSpawnDelayRate", &CrowSpawner::maxSpawnDelayRate);
    }

    // A crow at p when the rate limit allows; the crow or nullptr.
    engine::GameObject* SpawnCrow(const glm::vec3& p);
    // A crow at p in any case (it pushes the rate-limited time out).
    engine::GameObject* SpawnCrowImmediate(const glm::vec3& p);
    void ReleaseCrow(engine::GameObject* crow);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

} // namespace korvan
