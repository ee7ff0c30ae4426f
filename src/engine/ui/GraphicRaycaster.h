#pragma once

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/BaseRaycaster.h"

namespace engine {

class Canvas;

// Ray casts against the graphics of the canvas on its object: every graphic
// that is a ray cast target, not in a canvas group that lets rays through,
// inside its masks, and under the pointer, top-most (drawn last) first.
class GraphicRaycaster : public BaseRaycaster {
public:
    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    int canvasRank() const override;

private:
    Canvas* canvas() const;
};

} // namespace engine
