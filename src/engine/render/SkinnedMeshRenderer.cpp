/*
 * Turns bone transforms into a matrix palette and hands out one draw per usable submesh.
 * PrepareFrame fills the palette and CollectDraws passes on its address, so PrepareFrame has to
 * run first and the palette must stay untouched until the draws are done.
 */
#include "engine/render/SkinnedMeshRenderer.h"

#include <glm/matrix.hpp>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/Transform.h"

namespace engine {

void SkinnedMeshRenderer::SetSharedMesh(MeshRef mesh)
{
    sharedMesh_ = std::move(mesh);
    // A zero size means "not given". Once filled, the box stays when another mesh is set.
    if (sharedMesh_ && localBoundsSize_ == glm::vec3(0.0f)) {
        localBoundsCenter_ = sharedMesh_->bounds().center;
        localBoundsSize_ = sharedMesh_->bounds().size();
    }
}

Bounds SkinnedMeshRenderer::localBounds() const
{
    if (localBoundsSize_ == glm::vec3(0.0f) && sharedMesh_)
        return sharedMesh_->bounds();
    return Bounds(localBoundsCenter_, localBoundsSize_);
}

void SkinnedMeshRenderer::SetLocalBounds(const Bounds& b)
{
    localBoundsCenter_ = b.center;
    localBoundsSize_ = b.size();
}

Bounds SkinnedMeshRenderer::worldBounds() const
{
    const Transform* root = rootBone_.Get();
    if (!root)
        root = transform();
    return TransformBounds(root->localToWorldMatrix(), localBounds());
}

void SkinnedMeshRenderer::PrepareFrame()
{
    if (!sharedMesh_)
        return;
    const auto& bind = sharedMesh_->bindposes();
    const size_t n = bind.size();
    // Only a changed bone count resets to identity; otherwise old matrices stay, which is how a
    // lost bone keeps its pose.
    if (palette_.size() != n)
        palette_.assign(n, glm::mat4(1.0f));
    // Read the product from the right: mesh space to bone space, to world, then back to mesh
    // space, because the model matrix is still applied at draw time.
    const glm::mat4 toMesh = glm::inverse(transform()->localToWorldMatrix());
    for (size_t i = 0; i < n && i < bones_.size(); ++i) {
        if (const Transform* bone = bones_[i].Get())
            palette_[i] = toMesh * bone->localToWorldMatrix() * bind[i];
    }
}

void SkinnedMeshRenderer::CollectDraws(const RenderView& view, DrawList& out) const
{
    const Mesh* m = sharedMesh_.get();
    if (!m || m->vertexCount() == 0)
        return;
    DrawRecord r;
    r.mesh = m;
    r.model = transform()->localToWorldMatrix();
    r.layer = layer();
    r.instanceable = false;
    // Without weights or bind poses it draws as a plain mesh.
    if (!m->boneWeights().empty() && !palette_.empty())
        r.bones = &palette_;
    r.sortDistance = view.SortDistance(worldBounds().center);
    for (int s = 0; s < m->subMeshCount(); ++s) {
        const Material* mat = MaterialFor(s);
        if (!mat || m->GetIndices(s).empty())
            continue;
        r.subMesh = s;
        r.material = mat;
        out.Add(r);
    }
}

// Runs during static initialisation; the comma operator drops Register's result and yields true.
const bool registeredByName = (ComponentRegistry::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer"), true);

} // namespace engine
