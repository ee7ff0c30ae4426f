#pragma once

#include <vector>

#include "engine/render/MeshFilter.h"
#include "engine/render/RendererComponent.h"
#include "engine/scene/Ref.h"

namespace engine {

class Transform;

// Draws a mesh bent by bones on the GPU: each vertex follows up to four of
// `bones` (in the order of the mesh's bind poses) by its weights. Bones are
// objects of the same template, named by path; `rootBone` (or this object
// when unset) carries `localBounds`, the box the bent mesh stays inside.
// A bone that is gone holds its last pose.
class SkinnedMeshRenderer : public RendererComponent {
public:
    static void RegisterFields(ComponentFields<SkinnedMeshRenderer>& f)
    {
        RendererComponent::RegisterFields(f);
        f.Field("mesh", &SkinnedMeshRenderer::sharedMesh_);
        f.Field("bones", &SkinnedMeshRenderer::bones_);
        f.Field("rootBone", &SkinnedMeshRenderer::rootBone_);
        f.Field("localBoundsCenter", &SkinnedMeshRenderer::localBoundsCenter_);
        f.Field("localBoundsSize", &SkinnedMeshRenderer::localBoundsSize_);
    }

    const MeshRef& sharedMesh() const { return sharedMesh_; }
    // Also sets the local bounds from the mesh when none were given.
    void SetSharedMesh(MeshRef mesh);
    const std::vector<Ref<Transform>>& bones() const { return bones_; }
    void SetBones(std::vector<Ref<Transform>> bones) { bones_ = std::move(bones); }
    Transform* rootBone() const { return rootBone_.Get(); }
    void SetRootBone(Transform* bone) { rootBone_ = bone; }
    Bounds localBounds() const;
    void SetLocalBounds(const Bounds& b);

    // The bone matrices of the last frame, in the mesh's space.
    const std::vector<glm::mat4>& boneMatrices() const { return palette_; }

    Bounds worldBounds() const override;
    void CollectDraws(const RenderView& view, DrawList& out) const override;
    void PrepareFrame() override;

private:
    MeshRef sharedMesh_;
    std::vector<Ref<Transform>> bones_;
    Ref<Transform> rootBone_;
    glm::vec3 localBoundsCenter_{0.0f};
    glm::vec3 localBoundsSize_{0.0f};
    std::vector<glm::mat4> palette_;
};

} // namespace engine
