/*
 * Pushes one colour to a list of UI graphics on enable, on adding a graphic and, if asked, every
 * frame, skipping the work when colour and count are unchanged.
 */
#include "rider/ColorGraphicGroup.h"

#include <algorithm>

#include "engine/ui/Graphic.h"

namespace korvan {

void ColorGraphicGroup::ChangeColor(const engine::Color& c, bool force)
{
    if (!force && c == color && static_cast<int>(elements.size()) == lastCount)
        return;
    color = c;
    // Dead references go first, since the loop below dereferences each one left.
    std::erase_if(elements, [](const engine::Ref<engine::Graphic>& g) { return !g.Get(); });
    lastCount = static_cast<int>(elements.size());
    for (auto& g : elements)
        g->SetColor(c);
}

void ColorGraphicGroup::AddGraphic(engine::Graphic* graphic)
{
    elements.emplace_back(graphic);
    ChangeColor(color, true);
}

void ColorGraphicGroup::OnEnable() { ChangeColor(color, true); }

void ColorGraphicGroup::Update()
{
    if (onUpdate)
        ChangeColor(color, false);
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<ColorGraphicGroup>("ColorGraphicGroup"), true);
}

} // namespace korvan
