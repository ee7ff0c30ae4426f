/*
 * Turns the mesh of the filter on the same object into draw records, one per sub-mesh that has
 * both a material and indices, and computes its world bounds.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/MeshFilter.h"
#include "engine/scene/Transform.h"

namespace engine {

// Taking absolute values of the matrix columns sums how far each local axis reaches. A quarter
// turn about Z takes extents (1,2,3) to (2,1,3). The matrix must be affine, as w is ignored.
Bounds TransformBounds(const glm::mat4& m, const Bounds& b)
{
    Bounds out;
    out.center = glm::vec3(m * glm::vec4(b.center, 1.0f));
    for (int i = 0; i < 3; ++i)
        out.extents[i] = std::abs(m[0][i]) * b.extents.x + std::abs(m[1][i]) * b.extents.y + std::abs(m[2][i]) * b.extents.z;
    return out;
}

const Mesh* MeshRenderer::mesh() const
{
    const auto* filter = GetComponent<MeshFilter>();
    return filter ? filter->sharedMesh().get() : nullptr;
}

Bounds MeshRenderer::worldBounds() const
{
    const Mesh* m = mesh();
    const glm::mat4& world = transform()->localToWorldMatrix();
    if (!m)
        return Bounds(glm::vec3(world[3]), glm::vec3(0.0f));
    return TransformBounds(world, m->bounds());
}

void MeshRenderer::CollectDraws(const RenderView& view, DrawList& out) const
{
    const Mesh* m = mesh();
    if (!m || m->vertexCount() == 0)
        return;
    DrawRecord r;
    r.mesh = m;
    r.model = transform()->localToWorldMatrix();
    r.layer = layer();
    // The sub-meshes share one distance, taken from the centre of the moved box.
    r.sortDistance = view.SortDistance(TransformBounds(r.model, m->bounds()).center);
    for (int s = 0; s < m->subMeshCount(); ++s) {
        const Material* mat = MaterialFor(s);
        if (!mat || m->GetIndices(s).empty())
            continue;
        r.subMesh = s;
        r.material = mat;
        out.Add(r);
    }
}

const bool registeredByName = (ComponentRegistry::Register<MeshRenderer>("MeshRenderer"), true);

} // namespace engine
