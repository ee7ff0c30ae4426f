/*
 * Turns a fit mode into a size for the object's own rectangle. Setters, enabling, disabling and
 * rectangle changes only mark the layout dirty; measuring and resizing wait until the layout calls
 * run Fit, with 0 for horizontal and 1 for vertical.
 */
#include "engine/ui/ContentSizeFitter.h"

#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/LayoutUtility.h"

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<ContentSizeFitter>("ContentSizeFitter"), true);
}

void ContentSizeFitter::SetHorizontalFit(FitMode m)
{
    horizontalFit_ = m;
    CanvasUpdateRegistry::MarkLayoutDirty();
}

void ContentSizeFitter::SetVerticalFit(FitMode m)
{
    verticalFit_ = m;
    CanvasUpdateRegistry::MarkLayoutDirty();
}

void ContentSizeFitter::OnRectTransformDimensionsChange() { CanvasUpdateRegistry::MarkLayoutDirty(); }
void ContentSizeFitter::OnEnable() { CanvasUpdateRegistry::MarkLayoutDirty(); }
void ContentSizeFitter::OnDisable() { CanvasUpdateRegistry::MarkLayoutDirty(); }

void ContentSizeFitter::SetLayoutHorizontal() { Fit(0); }
void ContentSizeFitter::SetLayoutVertical() { Fit(1); }

void ContentSizeFitter::Fit(int axis)
{
    const FitMode mode = axis == 0 ? horizontalFit_ : verticalFit_;
    RectTransform* rt = GetComponent<RectTransform>();
    // An unconstrained axis keeps the size it has, as does an object without a RectTransform. Past
    // this point any mode but MinSize takes the preferred size.
    if (mode == FitMode::Unconstrained || !rt)
        return;
    const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis) : LayoutUtility::GetPreferredSize(*rt, axis);
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

} // namespace engine
