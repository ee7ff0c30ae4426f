/*
 * Lays children out in a column by passing each layout step to the shared base class, with axis 0
 * for widths, 1 for heights, and true for a vertical group.
 */
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<VerticalLayoutGroup>("VerticalLayoutGroup"), true);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal()
{
    HorizontalOrVerticalLayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}

void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
void VerticalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, true); }

} // namespace engine
