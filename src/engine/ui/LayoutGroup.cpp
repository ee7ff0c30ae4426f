/*
 * Gathers the children a group places and gives derived groups the arithmetic for placing them.
 * The horizontal input step rebuilds the child list, and the later steps of a pass reuse it, so a
 * derived group that overrides that step must still call this one. Changed settings, dimensions or
 * enabled state only mark the layout dirty; nothing is moved here at once.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/LayoutUtility.h"

namespace engine {

void LayoutGroup::SetPadding(const glm::vec4& p)
{
    padding_ = p;
    SetDirty();
}

void LayoutGroup::SetChildAlignment(TextAnchor a)
{
    childAlignment_ = a;
    SetDirty();
}

RectTransform* LayoutGroup::rectTransform() const { return GetComponent<RectTransform>(); }

void LayoutGroup::SetDirty() { CanvasUpdateRegistry::MarkLayoutDirty(); }
void LayoutGroup::OnRectTransformDimensionsChange() { SetDirty(); }
void LayoutGroup::OnEnable() { SetDirty(); }
void LayoutGroup::OnDisable() { SetDirty(); }

void LayoutGroup::CalculateLayoutInputHorizontal()
{
    rectChildren_.clear();
    Transform* t = transform();
    for (size_t i = 0; i < t->childCount(); ++i) {
        GameObject* child = t->GetChild(i)->gameObject();
        if (!child->activeInHierarchy())
            continue;
        RectTransform* rt = child->GetComponent<RectTransform>();
        if (!rt || LayoutUtility::IgnoresLayout(*rt))
            continue;
        rectChildren_.push_back(rt);
    }
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const
{
    // Reads the anchor's number as row * 3 + column, so TextAnchor must keep that order: 5 gives 5
    // % 3 = 2, hence 1.0 across, and 5 / 3 = 1, hence 0.5 down.
    const int a = static_cast<int>(childAlignment_);
    return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpace) const
{
    RectTransform* rt = rectTransform();
    const float size = rt ? rt->rect().size()[axis] : 0.0f;
    // With size 100, padding 10 + 10 and 60 required, the surplus is 20 and a centred block starts
    // at 10 + 10 = 20. Children needing 100 make it -20, so the centred block starts at 0 and eats
    // into the padding.
    const float surplus = size - paddingTotal(axis) - requiredSpace;
    return paddingStart(axis) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis)
{
    totalMin_[axis] = totalMin;
    totalPreferred_[axis] = totalPreferred;
    totalFlexible_[axis] = totalFlexible;
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size)
{
    child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos)
{
    SetChildAlongAxis(child, axis, pos, child.rect().size()[axis]);
}

} // namespace engine
