/*
 * Finds which graphics of one canvas lie under the pointer. Raycast walks the canvas's draw
 * entries backwards, drops those that cannot be hit, and appends one result per hit, stamped with
 * the rank that canvasRank finds in the global draw order.
 */
#include "engine/ui/GraphicRaycaster.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<GraphicRaycaster>("GraphicRaycaster"), true);
}

Canvas* GraphicRaycaster::canvas() const { return GetComponent<Canvas>(); }

int GraphicRaycaster::canvasRank() const
{
    Canvas* c = canvas();
    if (!c)
        return -1;
    const auto order = Canvas::DrawOrder();
    // A nested canvas without its own sorting takes the rank of its root canvas. Third in the draw
    // order gives rank 2, and a canvas absent from it gives -1.
    Canvas* own = c->overrideSorting() ? c : c->rootCanvas();
    auto it = std::find(order.begin(), order.end(), own);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results)
{
    Canvas* c = canvas();
    if (!c || !c->isActiveAndEnabled())
        return;
    const int rank = canvasRank();
    const glm::vec2 p = eventData.position;
    const auto& entries = c->graphicsInDrawOrder();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const Canvas::DrawEntry& e = *it;
        Graphic* g = e.graphic;
        if (!g->raycastTarget() || !e.blocksRaycasts || !g->isActiveAndEnabled())
            continue;
        // The flag and clip tests come before the graphic's own Raycast, which has to transform
        // corners.
        if (e.clipped && !e.clip.Contains(p))
            continue;
        if (!g->Raycast(p))
            continue;
        RaycastResult r;
        r.gameObject = g->gameObject();
        r.module = this;
        r.depth = g->depth();
        r.canvasRank = rank;
        r.sortingOrder = c->sortingOrder();
        r.screenPosition = p;
        results.push_back(r);
    }
}

} // namespace engine
