/*
 * Shared arithmetic for rows and columns. CalcAlongAxis combines the children's sizes into the
 * group's minimum, preferred and flexible totals, and SetChildrenAlongAxis later reads those
 * totals back to divide the real size, so the calculation for an axis must come before its
 * placement. Both get a child's figures from ChildSizes, which keeps the totals and the placement
 * consistent. An axis is either along the line, where sizes add up, or across it, where the
 * largest counts.
 */
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

#include <algorithm>

#include "engine/ui/LayoutUtility.h"

namespace engine {

void HorizontalOrVerticalLayoutGroup::SetSpacing(float s)
{
    spacing_ = s;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::SetChildForceExpandWidth(bool v)
{
    forceExpandWidth_ = v;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::SetChildForceExpandHeight(bool v)
{
    forceExpandHeight_ = v;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::SetChildControlWidth(bool v)
{
    controlWidth_ = v;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::SetChildControlHeight(bool v)
{
    controlHeight_ = v;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::ChildSizes(RectTransform& child, int axis, float& min, float& preferred,
                                                 float& flexible) const
{
    // A child whose size is not controlled reports its current size as both minimum and preferred,
    // so it does not shrink.
    if (!control(axis)) {
        min = child.rect().size()[axis];
        preferred = min;
        flexible = 0.0f;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Raises the weight to at least 1 and keeps a larger one. This also applies to uncontrolled
    // children, which then get a wider slot but keep their size.
    if (forceExpand(axis))
        flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical)
{
    const float pad = paddingTotal(axis);
    float totalMin = pad, totalPreferred = pad, totalFlexible = 0.0f;
    // True when the axis is perpendicular to the line: axis 1 for a row, axis 0 for a column.
    const bool across = isVertical != (axis == 1);
    const auto& children = rectChildren();
    for (RectTransform* child : children) {
        float min, preferred, flexible;
        ChildSizes(*child, axis, min, preferred, flexible);
        if (across) {
            totalMin = std::max(min + pad, totalMin);
            totalPreferred = std::max(preferred + pad, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + spacing_;
            totalPreferred += preferred + spacing_;
            totalFlexible += flexible;
        }
    }
    // The loop added a gap after every child, so the last one is taken off. Three children of 50
    // with spacing 10 and padding 20 give 20 + 180 - 10 = 190. An empty group has no gap to
    // remove.
    if (!across && !children.empty()) {
        totalMin -= spacing_;
        totalPreferred -= spacing_;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical)
{
    RectTransform* own = rectTransform();
    if (!own)
        return;
    const float size = own->rect().size()[axis];
    const float alignment = GetAlignmentOnAxis(axis);
    const bool across = isVertical != (axis == 1);
    const auto children = rectChildren();
    if (across) {
        const float inner = size - paddingTotal(axis);
        for (RectTransform* child : children) {
            float min, preferred, flexible;
            ChildSizes(*child, axis, min, preferred, flexible);
            // With 100 of inner room, a minimum of 20 and a preferred size of 60, a rigid child
            // gets 60 and a flexible one the full 100. The upper bound is never below the minimum,
            // as std::clamp requires, and a child with a larger minimum overflows.
            const float required = std::clamp(inner, min, flexible > 0.0f ? std::max(min, size) : std::max(min, preferred));
            const float start = GetStartOffset(axis, required);
            if (control(axis)) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                const float offset = (required - child->rect().size()[axis]) * alignment;
                SetChildAlongAxis(*child, axis, start + offset);
            }
        }
        return;
    }
    const float totalMin = axis == 0 ? minWidth() : minHeight();
    const float totalPreferred = axis == 0 ? preferredWidth() : preferredHeight();
    const float totalFlexible = axis == 0 ? flexibleWidth() : flexibleHeight();
    float pos = paddingStart(axis);
    float flexibleMultiplier = 0.0f;
    const float surplus = size - totalPreferred;
    if (surplus > 0.0f) {
        // With nothing flexible the whole block is shifted by the alignment. Padding is taken off
        // because the preferred total includes it. Otherwise the surplus is shared by weight: 100
        // left over and a total weight of 2 give 50 per unit.
        if (totalFlexible == 0.0f)
            pos = GetStartOffset(axis, totalPreferred - paddingTotal(axis));
        else
            flexibleMultiplier = surplus / totalFlexible;
    }
    float minMaxLerp = 0.0f;
    // Says how far children grow from minimum to preferred: a size of 150 between totals of 100
    // and 200 gives 0.5. Equal totals would divide by zero and leave it at 0.
    if (totalMin != totalPreferred)
        minMaxLerp = std::clamp((size - totalMin) / (totalPreferred - totalMin), 0.0f, 1.0f);
    for (RectTransform* child : children) {
        float min, preferred, flexible;
        ChildSizes(*child, axis, min, preferred, flexible);
        const float childSize = min + (preferred - min) * minMaxLerp + flexible * flexibleMultiplier;
        if (control(axis)) {
            SetChildAlongAxis(*child, axis, pos, childSize);
        } else {
            const float offset = (childSize - child->rect().size()[axis]) * alignment;
            SetChildAlongAxis(*child, axis, pos + offset);
        }
        // Advances by the slot and not by the child's own size, so uncontrolled children still
        // keep to their slots.
        pos += childSize + spacing_;
    }
}

} // namespace engine
