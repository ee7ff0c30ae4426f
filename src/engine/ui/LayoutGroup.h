#pragma once

#include <vector>

#include <glm/vec4.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/LayoutInterfaces.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

// The base of the groups that place their children: the children counted
// are the direct children whose objects are active, that have a rectangle
// and do not ignore layout. Padding is (left, right, top, bottom); the
// children's block sits in the rest by childAlignment. The group's own
// sizes (for its parent and its fitters) are what its children need.
class LayoutGroup : public Component, public ILayoutElement, public ILayoutController, public IRectChangeReceiver {
public:
    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        f.Field("padding", &LayoutGroup::padding_).Field("childAlignment", &LayoutGroup::childAlignment_);
    }

    glm::vec4 padding() const { return padding_; }
    void SetPadding(const glm::vec4& p);
    TextAnchor childAlignment() const { return childAlignment_; }
    void SetChildAlignment(TextAnchor a);

    void CalculateLayoutInputHorizontal() override;
    float minWidth() const override { return totalMin_[0]; }
    float preferredWidth() const override { return totalPreferred_[0]; }
    float flexibleWidth() const override { return totalFlexible_[0]; }
    float minHeight() const override { return totalMin_[1]; }
    float preferredHeight() const override { return totalPreferred_[1]; }
    float flexibleHeight() const override { return totalFlexible_[1]; }

    void OnRectTransformDimensionsChange() override;
    void OnEnable() override;
    void OnDisable() override;

    const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }

protected:
    LayoutGroup() = default;

    RectTransform* rectTransform() const;
    float paddingStart(int axis) const { return axis == 0 ? padding_.x : padding_.z; }
    float paddingTotal(int axis) const { return axis == 0 ? padding_.x + padding_.y : padding_.z + padding_.w; }
    // 0 at the left (top), 0.5 centred, 1 at the right (bottom).
    float GetAlignmentOnAxis(int axis) const;
    // Where a block of `requiredSpace` starts along an axis.
    float GetStartOffset(int axis, float requiredSpace) const;
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    // Places a child from the left (axis 0) or top (axis 1) edge.
    static void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size);
    static void SetChildAlongAxis(RectTransform& child, int axis, float pos);
    void SetDirty();

private:
    glm::vec4 padding_{0.0f};
    TextAnchor childAlignment_ = TextAnchor::UpperLeft;
    std::vector<RectTransform*> rectChildren_;
    float totalMin_[2] = {0, 0};
    float totalPreferred_[2] = {0, 0};
    float totalFlexible_[2] = {0, 0};
};

} // namespace engine
