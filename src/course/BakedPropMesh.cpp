/*
 * Replaces a prop's source renderers with merged meshes, one for each pair of bake group and
 * detail level that has something to merge. BakeMesh first lets the rule props generate, then
 * looks up the theme and prop name in the bake configuration. On a miss it gathers the lighting,
 * transforms the source meshes into prop space, bakes them and stores the result; on a hit it only
 * removes the sources. Both paths then create child objects from the same mesh table and hand
 * their renderers to the LOD group, if there is one.
 */
#include "course/BakedPropMesh.h"

#include <algorithm>
#include <vector>

#include "course/LightBakeParams.h"
#include "course/RuleProp.h"
#include "course/ThemeInfo.h"
#include "course/VertexBakeConfig.h"
#include "course/VertexFilter.h"
#include "course/WorldSection.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/LODGroup.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace korvan {

namespace {

// Sums the linear channels to rank the suns, so at intensity 1 white gives 3 and pure red 1.
float Brightness(const engine::Light& light)
{
    const engine::Color c = (light.color * light.intensity).linear();
    return c.r + c.g + c.b;
}

// Removes a merged source renderer: the whole node when it holds nothing
// else, and then every parent left empty, up to the prop's root.
void RemoveSource(engine::MeshRenderer* renderer, engine::Transform* root)
{
    engine::GameObject* node = renderer->gameObject();
    // An empty node counts one component, its transform, so three means the transform, this
    // renderer and one more, normally the mesh filter. With children, further components or the
    // root itself, only the rendering parts may go.
    if (node->transform()->childCount() > 0 || node->componentCount() != 3 || node->transform() == root) {
        engine::Object::Destroy(renderer);
        if (!node->GetComponent<engine::MeshCollider>())
            if (auto* filter = node->GetComponent<engine::MeshFilter>())
                engine::Object::Destroy(filter);
        return;
    }
    engine::Transform* parent = node->transform()->parent();
    // Detaching lowers the parent's child count at once, so the loop below does not depend on when
    // Destroy takes effect.
    node->transform()->SetParent(nullptr, true);
    engine::Object::Destroy(node);
    while (parent && parent != root && parent->childCount() == 0 && parent->gameObject()->componentCount() == 1) {
        // Read before detaching, after which the parent link would be gone.
        engine::Transform* up = parent->parent();
        parent->SetParent(nullptr, true);
        engine::Object::Destroy(parent->gameObject());
        parent = up;
    }
}

} // namespace

void BakedPropMesh::Awake()
{
    BakeMesh();
}

void BakedPropMesh::GenerateRuleProps()
{
    if (rulePropsGenerated)
        return;
    rulePropsGenerated = true;
    for (RuleProp* prop : gameObject()->GetComponentsInChildren<RuleProp>(true))
        prop->Generate();
}

void BakedPropMesh::BakeMesh()
{
    if (meshBaked)
        return;
    // Set before the work, so a prop without a configuration is not tried again either.
    meshBaked = true;
    // Must precede the collection of renderers, so that whatever the rule props add takes part in
    // the bake. It also runs when no configuration is found.
    GenerateRuleProps();
    VertexBakeConfig* config = bakeConfigPath.empty() ? nullptr : VertexBakeConfig::FromResource(bakeConfigPath);
    if (!config)
        return;
    std::string bakeName = gameObject()->name();
    // The suffix has seven characters: "Bench(Clone)" becomes "Bench", so instances share the
    // cache entry of their template's name.
    if (bakeName.ends_with("(Clone)"))
        bakeName.resize(bakeName.size() - 7);
    ThemeInfo* theme = ThemeInfo::current();
    const std::string themeName = theme ? theme->name : std::string();
    VertexBakeConfig::MeshList* cachedMeshes = nullptr;
    const bool cached = config->TryGetMeshes(themeName, bakeName, cachedMeshes);
    for (RuleProp* prop : gameObject()->GetComponentsInChildren<RuleProp>(true))
        prop->isBaked = true;

    // Levels of detail: the LOD group's, or one level of every renderer.
    // Set-up runs while the prop is being created: go by the objects' own switches.
    auto* lodGroup = GetComponent<engine::LODGroup>();
    std::vector<std::vector<engine::MeshRenderer*>> levels;
    if (lodGroup && lodGroup->lodCount() > 0) {
        for (const engine::LOD& lod : lodGroup->GetLODs()) {
            std::vector<engine::MeshRenderer*> level;
            for (const auto& r : lod.renderers)
                if (auto* mesh = dynamic_cast<engine::MeshRenderer*>(r.Get()))
                    level.push_back(mesh);
            levels.push_back(std::move(level));
        }
    } else {
        levels.emplace_back();
        for (engine::MeshRenderer* r : gameObject()->GetComponentsInChildren<engine::MeshRenderer>(true)) {
            if (r->enabled() && ActiveBelow(r->gameObject(), transform()))
                levels.back().push_back(r);
        }
    }
    // Flags matter only to a fresh bake, so a cache hit or a missing theme leaves them 0.
    const int32_t flags = cached || !theme ? 0 : VertexFilter::GetFlags(theme->stateFlags);

    LightBakeParams light;
    light.UseCurrentAmbient();
    if (theme && theme->overrideLighting) {
        light.Set(engine::detail::EulerDegreesToQuat(theme->lightRotation) * glm::vec3(0.0f, 0.0f, -1.0f),
                  theme->lightColor * theme->lightIntensity);
        light.ambientTop = theme->ambientSkyColor;
        light.ambientMid = theme->ambientEquatorColor;
        light.ambientBot = theme->ambientGroundColor;
    } else {
        std::vector<engine::Light*> suns;
        for (engine::Light* l : engine::Light::Enabled()) {
            // Bit 0 of the culling mask must be set, so lights that leave out layer 0 do not count
            // as suns.
            if (l->type == engine::Light::Type::Directional && (l->cullingMask & 1) != 0)
                suns.push_back(l);
        }
        // The two brightest suns fill the two light slots; the stable sort keeps equally bright
        // ones in the order they were listed.
        std::stable_sort(suns.begin(), suns.end(),
                         [](const engine::Light* a, const engine::Light* b) { return Brightness(*a) > Brightness(*b); });
        if (!suns.empty())
            light.SetFromLight(suns[0]->transform()->forward(), suns[0]->color, suns[0]->intensity);
        if (suns.size() > 1)
            light.SetSecondFromLight(suns[1]->transform()->forward(), suns[1]->color, suns[1]->intensity);
    }

    const size_t groupCount = config->bakeGroups.size();
    const size_t slots = groupCount * levels.size();
    // Combined with a source's local-to-world matrix, this puts its vertices in the prop's own
    // space. That fits the output objects, which are children at local position zero.
    const glm::mat4 m = transform()->worldToLocalMatrix();
    VertexBakeConfig::MeshList meshes;
    VertexBakeConfig::InfoList infos;
    bool any = false;
    for (size_t level = 0; level < levels.size(); ++level) {
        std::vector<std::vector<CombineInstance>> parts(groupCount);
        for (engine::MeshRenderer* r : levels[level]) {
            int g = -1, source = -1;
            config->GetBakeSource(r->sharedMaterial().get(), g, source);
            // The group stays -1 when the material belongs to no bake source; such a renderer is
            // neither merged nor removed.
            if (g < 0)
                continue;
            if (!cached) {
                if (auto* filter = r->GetComponent<engine::MeshFilter>(); filter && filter->sharedMesh())
                    parts[static_cast<size_t>(g)].push_back(
                        {filter->sharedMesh(), m * r->transform()->localToWorldMatrix(), source});
            }
            // Comes after the mesh and matrix are taken, since the node may be destroyed here. The
            // part shares ownership of the mesh, so that outlives its filter. On a cache hit the
            // sources go too, as the cached meshes stand in for them.
            RemoveSource(r, transform());
        }
        if (cached)
            continue;
        for (size_t g = 0; g < groupCount; ++g) {
            if (parts[g].empty())
                continue;
            const auto& group = config->bakeGroups[g];
            auto info = VertexFilter::BakeMesh(parts[g], group.sources, group.GetOutputChannels(), flags, &light);
            if (!info)
                continue;
            info->name = bakeName + "_" + config->TargetMaterialName(g) + "_LOD" + std::to_string(level);
            // Sized on the first successful bake, so an empty table means that nothing was baked.
            if (meshes.empty()) {
                meshes.resize(slots);
                infos.resize(slots);
            }
            // Slots run through the groups within each level. With 2 groups and 3 levels there are
            // 6, and group 1 of level 2 lands in 1 + 2 * 2 = 5. The loop that creates the objects
            // must use the same formula.
            const size_t slot = g + groupCount * level;
            meshes[slot] = info->ToMesh(true);
            infos[slot] = std::move(info);
            any = true;
        }
    }
    if (cached) {
        meshes = *cachedMeshes;
    } else if (any) {
        config->AddMeshes(themeName, bakeName, &infos, meshes);
    } else {
        config->AddMeshes(themeName, bakeName, nullptr, {});
    }
    // With nothing to draw, the LOD group keeps its lists as they are.
    if (meshes.empty())
        return;

    std::vector<engine::LOD> lods;
    if (lodGroup)
        lods = lodGroup->GetLODs();
    for (size_t level = 0; level < levels.size(); ++level) {
        std::vector<engine::Ref<engine::RendererComponent>> drawn;
        for (size_t g = 0; g < groupCount; ++g) {
            const size_t slot = g + groupCount * level;
            // Slots are null where a group had no parts on that level or its bake gave no result.
            if (slot >= meshes.size() || !meshes[slot])
                continue;
            engine::GameObject* go = engine::GameObject::Create(
                config->TargetMaterialName(g) + "_LOD" + std::to_string(level), transform());
            go->transform()->SetLocalPosition(glm::vec3(0.0f));
            go->AddComponent<engine::MeshFilter>()->SetSharedMesh(meshes[slot]);
            auto* renderer = go->AddComponent<engine::MeshRenderer>();
            renderer->SetSharedMaterial(config->TargetMaterial(g));
            drawn.emplace_back(renderer);
        }
        // Without a LOD group the list is empty, and the new renderers simply stay children of the
        // prop.
        if (level < lods.size())
            lods[level].renderers = std::move(drawn);
    }
    if (lodGroup && !lods.empty())
        lodGroup->SetLODs(std::move(lods));
}

} // namespace korvan
