/*
 * Takes a snapshot of how many instances each template of a live scene pool has, and turns that
 * snapshot into JSON.
 */
#include "course/PoolPrewarmData.h"

#include "core/ObjectPool.h"
#include "engine/scene/GameObject.h"

namespace korvan {

void PoolPrewarmData::ReadPoolState()
{
    engine::GameObject* go = engine::GameObject::Find(poolName);
    ObjectPool* pool = go ? go->GetComponent<ObjectPool>() : nullptr;
    if (!pool)
        return;
    // Filled aside and moved in at the end, so a repeated read replaces the earlier list instead
    // of appending to it.
    std::vector<Entry> read;
    for (int32_t i = 0; i < pool->TemplateCount(); ++i) {
        const int count = pool->ParkedCount(i) + pool->CheckoutCount(i);
        if (count > 1)
            read.push_back({pool->GetPrefab(i)->name(), count});
    }
    values = std::move(read);
}

nlohmann::ordered_json PoolPrewarmData::ToJson() const
{
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const auto& e : values)
        entries.push_back({{"name", e.name}, {"instances", e.instances}});
    return {{"poolName", poolName}, {"values", entries}};
}

} // namespace korvan
