/*
 * Lays children out in a row by calling the shared row-or-column code with isVertical false, so
 * axis 0 runs along the row and axis 1 across it.
 */
#include "engine/ui/HorizontalLayoutGroup.h"

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup"), true);
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal()
{
    HorizontalOrVerticalLayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void HorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, false); }

} // namespace engine
