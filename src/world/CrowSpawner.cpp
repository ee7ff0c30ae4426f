/*
 * Hands out pooled crows and limits how often they may take off. SpawnCrow checks the time limit
 * and then goes through SpawnCrowImmediate, which takes a crow from the pool, places it and starts
 * its flight. The crow itself calls ReleaseCrow through the static instance when its flight is
 * over.
 */
#include "world/CrowSpawner.h"

#include "core/ObjectPool.h"
#include "core/SessionTally.h"
#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "world/Crow.h"

namespace korvan {

CrowSpawner* CrowSpawner::instance = nullptr;

void CrowSpawner::Awake()
{
    instance = this;
    crowPool = GetComponent<ObjectPool>();
}

void CrowSpawner::Start()
{
    if (!crowPool)
        crowPool = GetComponent<ObjectPool>();
}

void CrowSpawner::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
}

engine::GameObject* CrowSpawner::SpawnCrow(const glm::vec3& p)
{
    if (engine::Time::GameTime() < nextCrowTime)
        return nullptr;
    return SpawnCrowImmediate(p);
}

engine::GameObject* CrowSpawner::SpawnCrowImmediate(const glm::vec3& p)
{
    // The next delay is drawn before the pool is asked, so a call that gets no crow still pushes
    // the limit out.
    nextCrowTime = engine::Time::GameTime() + engine::Random::Range(minSpawnDelayRate, maxSpawnDelayRate);
    if (!crowPool)
        return nullptr;
    engine::GameObject* crow = crowPool->GetObject("Crow");
    if (!crow)
        return nullptr;
    // Position comes first because TakeOff computes its target and heading from where the crow
    // stands.
    crow->transform()->SetPosition(p);
    crow->SetActive(true);
    if (auto* c = crow->GetComponent<Crow>())
        c->TakeOff();
    SessionTally::Add("crows");
    return crow;
}

void CrowSpawner::ReleaseCrow(engine::GameObject* crow)
{
    if (crowPool && crow)
        crowPool->ReleaseObject(crow);
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<CrowSpawner>("CrowSpawner"), true);
}

} // namespace korvan
