/*
 * Sorts the renderers below an object into three detail levels by name suffix and gives them to
 * its LODGroup, with switch heights derived from the largest renderer.
 */
#include "course/LodFilter.h"

#include <algorithm>
#include <vector>

#include "engine/render/LODGroup.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"

namespace korvan {

int LodFilter::LevelOfName(const std::string& name)
{
    // Also keeps the subtraction below from wrapping around; a name that is just "_LOD1" stays at
    // level 0.
    if (name.size() <= 5)
        return 0;
    const std::string_view tail = std::string_view(name).substr(name.size() - 5);
    if (tail == "_LOD1")
        return 1;
    if (tail == "_LOD2")
        return 2;
    return 0;
}

void LodFilter::Start()
{
    const std::vector<engine::MeshRenderer*> renderers = gameObject()->GetComponentsInChildren<engine::MeshRenderer>();
    if (renderers.empty())
        return;
    bool anyDetail = false;
    float s = 0.0f;
    for (engine::MeshRenderer* r : renderers) {
        anyDetail = anyDetail || LevelOfName(r->gameObject()->name()) > 0;
        const glm::vec3 size = r->worldBounds().size();
        s = std::max({s, size.x, size.y, size.z});
    }
    // Without a suffixed renderer or a group, nothing is changed.
    auto* group = GetComponent<engine::LODGroup>();
    if (!anyDetail || !group)
        return;
    // A largest extent of 10 gives (1 + 10) × 0.01 = 0.11; from 900 upwards the cap of 1 applies.
    const float t = std::min(1.0f, (s * 0.1f + 10.0f) * 0.01f);
    std::vector<engine::LOD> lods(numLods);
    lods[0].screenRelativeTransitionHeight = t * rangeBias;
    lods[1].screenRelativeTransitionHeight = t * rangeBias * 0.2f;
    lods[2].screenRelativeTransitionHeight = 0.0f;
    for (engine::MeshRenderer* r : renderers)
        lods[static_cast<size_t>(LevelOfName(r->gameObject()->name()))].renderers.emplace_back(r);
    group->SetLODs(std::move(lods));
}

} // namespace korvan
