/*
 * Dresses the title stage once, in Start, from the current theme's title record. The ground tint
 * and the skyline material are applied on all devices, and the two prefabs follow after the memory
 * check. Each piece is optional: a missing node, name or resource skips that piece and leaves the
 * rest to run.
 */
#include "screens/HomeManager.h"

#include <algorithm>
#include <vector>

#include "core/Global.h"
#include "course/KorvanThemeInfo.h"
#include "engine/animation/Gradient.h"
#include "engine/io/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"

namespace korvan {

namespace {
const bool HomeManagerRegistered = (engine::ComponentRegistry::Register<HomeManager>("HomeManager"), true);

// A prefab created at an anchor's place as its child.
void CreateAt(engine::GameObject* prefab, engine::Transform* anchor)
{
    // Covers both a prefab the theme does not supply and an anchor the camera lacks.
    if (!prefab || !anchor)
        return;
    engine::Instantiate(prefab, anchor->position(), anchor->rotation(), anchor);
}
} // namespace

void HomeManager::ApplyGroundGradient(engine::Mesh& ground, const engine::Gradient& gradient)
{
    const std::vector<glm::vec3>& vertices = ground.vertices();
    if (vertices.empty())
        return;
    float nearZ = vertices.front().z, farZ = vertices.front().z;
    for (const glm::vec3& v : vertices) {
        nearZ = std::min(nearZ, v.z);
        farZ = std::max(farZ, v.z);
    }
    const float depth = farZ - nearZ;
    std::vector<engine::Color32> colours = ground.colors32();
    // Vertices without a colour become white, which leaves the gradient's own colour unchanged
    // when multiplied.
    colours.resize(vertices.size(), engine::Color32(255, 255, 255, 255));
    for (size_t i = 0; i < vertices.size(); ++i) {
        // Depth is measured from the mesh's smallest z: with z running from 10 to 30, a vertex at
        // 15 gets t = 0.25. A flat mesh has no depth to divide by, so its vertices take the
        // gradient's start.
        const float t = depth > 0.0f ? (vertices[i].z - nearZ) / depth : 0.0f;
        const engine::Color32 c = colours[i];
        const engine::Color baked(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
        colours[i] = (baked * gradient.Evaluate(t)).ToColor32();
    }
    // The tinted colours replace the ones read above, so a second call on the same mesh would tint
    // it twice.
    ground.SetColors32(std::move(colours));
}

void HomeManager::Start()
{
    const auto* theme = dynamic_cast<const KorvanThemeInfo*>(ThemeInfo::current());
    engine::GameObject* cameraObject = engine::GameObject::Find(CAMERA);
    // A current theme that is missing or of another type fails the cast, and the stage keeps its
    // look from the scene.
    if (!theme || !cameraObject)
        return;
    const KorvanThemeInfo::TitleThemeInfo& title = theme->titleScreen;
    engine::Transform* camera = cameraObject->transform();
    if (engine::Transform* ground = camera->Find("Plates/Skyline/Ground")) {
        if (auto* filter = ground->gameObject()->GetComponent<engine::MeshFilter>()) {
            if (auto mesh = filter->mesh())
                ApplyGroundGradient(*mesh, title.groundGradient);
        }
    }
    // An empty name must stay an empty path; joined to the root it would no longer be caught by
    // the test below.
    const std::string skylinePath = title.skyline.empty() ? std::string() : Global::ResourceRoot() + "/" + title.skyline;
    if (!skylinePath.empty() && engine::Resources::Exists(skylinePath)) {
        if (auto material = engine::Material::Load(skylinePath)) {
            for (const char* path : {"Plates/Skyline", "Plates/Skyline/Image"}) {
                engine::Transform* t = camera->Find(path);
                if (auto* renderer = t ? t->gameObject()->GetComponent<engine::MeshRenderer>() : nullptr)
                    renderer->SetSharedMaterial(material);
            }
        }
    }
    // Exactly 1024 MB still counts as too little, since the test is strictly greater.
    if (!ShowsRichStage(Global::systemMemorySize()))
        return;
    // Gives null for an unnamed or unpackaged prefab, which CreateAt then ignores.
    auto prefab = [](const std::string& name) -> engine::GameObject* {
        if (name.empty() || !engine::Resources::Exists(Global::ResourceRoot() + "/" + name))
            return nullptr;
        return engine::Templates::Load(Global::ResourceRoot() + "/" + name);
    };
    CreateAt(prefab(title.cloudEffectPrefabName), camera->Find("Plates/Clouds"));
    CreateAt(prefab(title.backgroundPrefabName), camera->Find("Background"));
}

} // namespace korvan
