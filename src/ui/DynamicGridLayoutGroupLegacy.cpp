/*
 * Looks up the grid and rectangle beside it, then passes its own settings to the shared Fit on
 * each later call, without checking whether anything changed.
 */
#include "ui/DynamicGridLayoutGroupLegacy.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace korvan {

void DynamicGridLayoutGroupLegacy::RegisterFields(engine::ComponentFields<DynamicGridLayoutGroupLegacy>& f)
{
    f.Field("forceExpandWidth", &DynamicGridLayoutGroupLegacy::forceExpandWidth);
    f.Field("forceExpandHeight", &DynamicGridLayoutGroupLegacy::forceExpandHeight);
    f.Field("equilateralize", &DynamicGridLayoutGroupLegacy::equilateralize);
    f.Field("orientationConstraint", &DynamicGridLayoutGroupLegacy::orientationConstraint);
}

void DynamicGridLayoutGroupLegacy::Refresh()
{
    // If either is absent, both are looked up again and sizing waits for the next call; while one
    // stays absent, this repeats every frame.
    if (!grid_ || !rectTransform_) {
        grid_ = GetComponent<engine::GridLayoutGroup>();
        rectTransform_ = GetComponent<engine::RectTransform>();
        return;
    }
    DynamicGridLayoutGroup::Fit(*grid_,
                                {forceExpandWidth, forceExpandHeight, equilateralize, orientationConstraint},
                                rectTransform_->rect().size(), DynamicGridLayoutGroup::CountingChildren(*this));
}

} // namespace korvan
