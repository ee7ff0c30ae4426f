/*
 * Bakes the meshes below a skinned renderer's root bone into a single skinned mesh at start, with
 * one bone for each part.
 */
#include "course/SkinnedMeshBaker.h"

#include <vector>

#include "course/VertexFilter.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

void SkinnedMeshBaker::Start()
{
    auto* skinned = GetComponent<engine::SkinnedMeshRenderer>();
    if (!skinned)
        return;
    engine::Transform* root = skinned->rootBone() ? skinned->rootBone() : transform();
    // Takes parts from world space into the root's space: with no rotation or scale, a part at x =
    // 3 under a root at x = 1 lands at x = 2.
    const glm::mat4 m = root->worldToLocalMatrix();
    std::vector<CombineInstance> parts;
    std::vector<engine::Ref<engine::Transform>> bones;
    for (engine::MeshRenderer* r : root->gameObject()->GetComponentsInChildren<engine::MeshRenderer>()) {
        auto* filter = r->GetComponent<engine::MeshFilter>();
        if (!filter || !filter->sharedMesh())
            continue;
        // Switched off so the part is not drawn a second time beside the baked mesh.
        r->SetEnabled(false);
        parts.push_back({filter->sharedMesh(), m * r->transform()->localToWorldMatrix(), 0});
        // Pushed together with the part, which keeps the bone index equal to the part index.
        bones.emplace_back(r->transform());
    }
    if (parts.empty())
        return;
    auto mesh = VertexFilter::CreateSkinnedMesh(parts, VertexFilter::GetFlags({}));
    mesh->name = gameObject()->name() + "_SkinBake";
    skinned->SetSharedMesh(mesh);
    skinned->SetBones(std::move(bones));
}

} // namespace korvan
