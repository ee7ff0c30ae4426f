/*
 * Prepares one camera's draws on the CPU in three steps that must run in order. Collect appends
 * the records of visible renderers and drops those that can't be drawn, Sort brings like records
 * together, and MakeBatches merges neighbours into runs. Sort and MakeBatches read each record's
 * material without a null check, so they rely on that filtering.
 */
#include "engine/render/DrawBatcher.h"

#include <algorithm>

#include "engine/render/Material.h"
#include "engine/render/RendererComponent.h"

namespace engine {

void DrawBatcher::Collect(const RenderView& view, DrawList& out, CullStats* stats)
{
    const auto& active = RendererComponent::Active();
    CullStats s;
    // The list may already hold records; only those added from here on are filtered.
    const size_t before = out.size();
    for (RendererComponent* r : active) {
        ++s.considered;
        if (!view.IsVisible(r->layer(), r->worldBounds())) {
            ++s.culled;
            continue;
        }
        ++s.visible;
        r->CollectDraws(view, out);
    }
    auto& recs = out.records();
    recs.erase(std::remove_if(recs.begin() + static_cast<std::ptrdiff_t>(before), recs.end(),
                              [](const DrawRecord& d) { return !d.mesh || !d.material || !d.material->CanDraw(); }),
               recs.end());
    if (stats)
        *stats = s;
}

void DrawBatcher::Sort(DrawList& list)
{
    auto& recs = list.records();
    std::sort(recs.begin(), recs.end(), [](const DrawRecord& a, const DrawRecord& b) {
        const int qa = a.material->renderQueue();
        const int qb = b.material->renderQueue();
        if (qa != qb)
            return qa < qb;
        const bool blended = a.material->isBlended();
        if (blended != b.material->isBlended())
            return !blended;
        // Blending needs far things drawn first, so distance outranks material here, and the
        // material only settles ties.
        if (blended) {
            if (a.sortDistance != b.sortDistance)
                return a.sortDistance > b.sortDistance;
            return a.material < b.material;
        }
        // Pointer order means nothing in itself; it just puts equal materials and meshes side by
        // side for MakeBatches.
        if (a.material != b.material)
            return a.material < b.material;
        if (a.mesh != b.mesh)
            return a.mesh < b.mesh;
        if (a.subMesh != b.subMesh)
            return a.subMesh < b.subMesh;
        return a.sortDistance < b.sortDistance;
    });
}

std::vector<DrawBatcher::Batch> DrawBatcher::MakeBatches(const DrawList& sorted)
{
    std::vector<Batch> batches;
    const auto& recs = sorted.records();
    for (size_t i = 0; i < recs.size(); ++i) {
        const DrawRecord& r = recs[i];
        if (!batches.empty()) {
            Batch& last = batches.back();
            const DrawRecord& head = recs[last.first];
            // Skinned records stay alone, and a change of layer also starts a new batch.
            // Compatible records A A B A give three batches, with counts 2, 1 and 1, because only
            // neighbours merge.
            if (r.instanceable && head.instanceable && !r.bones && !head.bones && r.mesh == head.mesh &&
                r.subMesh == head.subMesh && r.material == head.material && r.layer == head.layer) {
                ++last.count;
                continue;
            }
        }
        batches.push_back({i, 1, r.material->isBlended()});
    }
    return batches;
}

} // namespace engine
