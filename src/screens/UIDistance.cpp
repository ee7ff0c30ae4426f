/*
 * Each frame cuts the travelled distance to whole metres and rewrites the text only when that
 * number changes: 12.9 still shows as 12, and without screen services the last text stays.
 */
#include "screens/UIDistance.h"

#include "engine/scene/ComponentRegistry.h"

#include <cmath>

#include "engine/ui/Text.h"
#include "screens/ScreenServices.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
const bool UIDistanceRegistered = (engine::ComponentRegistry::Register<UIDistance>("UIDistance"), true);
}

void UIDistance::Update()
{
    if (!ScreenServices::current)
        return;
    int v = static_cast<int>(std::trunc(ScreenServices::current->travelledDistance()));
    if (v == lastValue)
        return;
    lastValue = v;
    if (text)
        text->SetText(Translation::FormatText("{0:0m}", {v}));
}

} // namespace korvan
