/*
 * Swaps a perched bird for flying crows the first time something enters the volume. Trip does the
 * work and sets the spawned flag, and OnEnable clears the flag and shows the bird again.
 */
#include "world/CrowTrigger.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "world/CrowSpawner.h"

namespace korvan {

void CrowTrigger::Awake()
{
    if (engine::Transform* m = transform()->Find("Mesh"))
        crowMesh = m->gameObject();
}

void CrowTrigger::OnEnable()
{
    if (crowMesh)
        crowMesh->SetActive(true);
    spawned = false;
}

void CrowTrigger::OnTriggerEnter(engine::Collider& other)
{
    (void)other;
    Trip();
}

void CrowTrigger::Trip()
{
    if (spawned)
        return;
    if (crowMesh)
        crowMesh->SetActive(false);
    // Set before the checks below, so a trip without a spawner or spawn points still uses up the
    // trigger.
    spawned = true;
    CrowSpawner* spawner = CrowSpawner::instance;
    if (!spawner || spawnPoints.empty())
        return;
    // A single point obeys the spawner's rate limit, so the bird may vanish without a crow taking
    // off.
    if (spawnPoints.size() < 2) {
        if (engine::Transform* p = spawnPoints[0].Get())
            spawner->SpawnCrow(p->position());
        return;
    }
    for (auto& ref : spawnPoints)
        if (engine::Transform* p = ref.Get())
            spawner->SpawnCrowImmediate(p->position());
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<CrowTrigger>("CrowTrigger"), true);
}

} // namespace korvan
