#pragma once

#include <cstddef>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/RenderView.h"

namespace engine {

// The CPU half of drawing a camera: culling the active renderers into a
// draw list, ordering the list, and cutting it into batches that one draw
// call each can draw (runs of the same mesh, sub-mesh and material are
// drawn instanced). No GL here, so it can be measured and tested alone.
class DrawBatcher {
public:
    struct CullStats {
        int considered = 0; // enabled renderers on active objects
        int culled = 0;     // left out by mask, distance or frustum
        int visible = 0;
    };

    // A run of records [first, first + count) of the sorted list.
    struct Batch {
        size_t first = 0;
        size_t count = 0;
        bool blended = false;
    };

    // Asks every visible active renderer for its draws; records whose
    // material cannot draw (a texture that failed to decode) are dropped.
    static void Collect(const RenderView& view, DrawList& out, CullStats* stats = nullptr);
    // Opaque queues first by queue, then by material, mesh and sub-mesh
    // (so like draws sit together), near to far within those; blended
    // queues by queue and then far to near.
    static void Sort(DrawList& list);
    // Cuts a sorted list into batches.
    static std::vector<Batch> MakeBatches(const DrawList& sorted);
};

} // namespace engine
