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
    if (node->transform()->childCount() > 0 || node->componentCount() != 3 || node->transform() == root) {
        engine::Object::Destroy(renderer);
        if (!node->GetComponent<engine::MeshCollider>())
            if (auto* filter = node->GetComponent<engine::MeshFilter>())
                engine::Object::Destroy(filter);
        return;
    }
    engine::Transform* parent = node->transform()->parent();
    node->transform()->SetParent(nullptr, true);
    engine::Object::Destroy(node);
    while (parent && parent != root && parent->childCount() == 0 && parent->gameObject()->componentCount() == 1) {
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
    meshBaked = true;
    GenerateRuleProps();
    VertexBakeConfig* config = bakeConfigPath.empty() ? nullptr : VertexBakeConfig::FromResource(bakeConfigPath);
    if (!config)
        return;
    std::string bakeName = gameObject()->name();
    if (bakeName.ends_with("(Clone)"))
        bakeName.resize(bakeName.size() - 7);
    ThemeInfo* theme = ThemeInfo::current();
    const std::string themeName = theme ? theme->name : std::string();
    VertexBakeConfig::MeshList* cachedMeshes = nullptr;
    const bool cached = config->TryGetMeshes(themeName, bakeName, cachedMeshes);
    for (RuleProp* prop : gameObject()->GetComponentsInChildren<RuleProp>(true))
        prop->isBaked = true;

    std::vector<engine::MeshRenderer*> renderers;
    for (engine::MeshRenderer* r : gameObject()->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        // Runs while the prop is being created: go by the objects' own switches.
        if (r->enabled() && ActiveBelow(r->gameObject(), transform()))
            renderers.push_back(r);
    }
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
            if (l->type == engine::Light::Type::Directional && (l->cullingMask & 1) != 0)
                suns.push_back(l);
        }
        std::stable_sort(suns.begin(), suns.end(),
                         [](const engine::Light* a, const engine::Light* b) { return Brightness(*a) > Brightness(*b); });
        if (!suns.empty())
            light.SetFromLight(suns[0]->transform()->forward(), suns[0]->color, suns[0]->intensity);
        if (suns.size() > 1)
            light.SetSecondFromLight(suns[1]->transform()->forward(), suns[1]->color, suns[1]->intensity);
    }

    const size_t groupCount = config->bakeGroups.size();
    std::vector<std::vector<CombineInstance>> parts(groupCount);
    const glm::mat4 m = transform()->worldToLocalMatrix();
    for (engine::MeshRenderer* r : renderers) {
        int g = -1, source = -1;
        config->GetBakeSource(r->sharedMaterial().get(), g, source);
        if (g < 0)
            continue;
        if (!cached) {
            if (auto* filter = r->GetComponent<engine::MeshFilter>(); filter && filter->sharedMesh())
                parts[static_cast<size_t>(g)].push_back(
                    {filter->sharedMesh(), m * r->transform()->localToWorldMatrix(), source});
        }
        RemoveSource(r, transform());
    }

    VertexBakeConfig::MeshList meshes;
    if (cached) {
        meshes = *cachedMeshes;
    } else {
        VertexBakeConfig::InfoList infos(groupCount);
        meshes.resize(groupCount);
        bool any = false;
        for (size_t g = 0; g < groupCount; ++g) {
            if (parts[g].empty())
                continue;
            const auto& group = config->bakeGroups[g];
            auto info = VertexFilter::BakeMesh(parts[g], group.sources, group.GetOutputChannels(), flags, &light);
            if (!info)
                continue;
            info->name = bakeName + "_" + config->TargetMaterialName(g) + "_LOD0";
            meshes[g] = info->ToMesh(true);
            infos[g] = std::move(info);
            any = true;
        }
        if (any) {
            config->AddMeshes(themeName, bakeName, &infos, meshes);
        } else {
            config->AddMeshes(themeName, bakeName, nullptr, {});
            meshes.clear();
        }
    }
    for (size_t g = 0; g < groupCount && g < meshes.size(); ++g) {
        if (!meshes[g])
            continue;
        engine::GameObject* go = engine::GameObject::Create(config->TargetMaterialName(g) + "_LOD0", transform());
        go->transform()->SetLocalPosition(glm::vec3(0.0f));
        go->AddComponent<engine::MeshFilter>()->SetSharedMesh(meshes[g]);
        go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(config->TargetMaterial(g));
    }
}

} // namespace korvan
