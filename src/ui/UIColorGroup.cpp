/*
 * Writes a group's colour to its graphics only when it differs from the last one pushed, so
 * calling SyncColor every frame stays cheap.
 */
#include "ui/UIColorGroup.h"

#include "engine/ui/Graphic.h"

namespace korvan {

void UIColorGroup::ColorGroup::AddElement(engine::Graphic* graphic)
{
    elements.emplace_back(graphic);
    SyncColor();
}

void UIColorGroup::ColorGroup::SyncColor()
{
    if (color == lastColor)
        return;
    for (auto& e : elements) {
        if (engine::Graphic* g = e.Get())
            g->SetColor(color);
    }
    lastColor = color;
}

} // namespace korvan
