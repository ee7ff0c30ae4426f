#pragma once

#include "engine/ui/LayoutGroup.h"

namespace engine {

// Children in a row (horizontal) or a column (vertical), `spacing` apart.
// Along the row each child gets its preferred size when there is room
// (between its minimum and preferred sizes when there is not), plus a share
// of the room left by its flexible size; across it, it fills the group up
// to its preferred size (or the whole room when flexible). Without
// childControlWidth/Height the group places the children but keeps their
// sizes; childForceExpandWidth/Height makes every child at least flexible 1.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        LayoutGroup::RegisterFields(f);
        f.Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing_)
            .Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::forceExpandWidth_)
            .Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::forceExpandHeight_)
            .Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::controlWidth_)
            .Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::controlHeight_);
    }

    float spacing() const { return spacing_; }
    void SetSpacing(float s);
    bool childForceExpandWidth() const { return forceExpandWidth_; }
    bool childForceExpandHeight() const { return forceExpandHeight_; }
    bool childControlWidth() const { return controlWidth_; }
    bool childControlHeight() const { return controlHeight_; }
    void SetChildForceExpandWidth(bool v);
    void SetChildForceExpandHeight(bool v);
    void SetChildControlWidth(bool v);
    void SetChildControlHeight(bool v);

protected:
    HorizontalOrVerticalLayoutGroup() = default;
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void ChildSizes(RectTransform& child, int axis, float& min, float& preferred, float& flexible) const;

    float spacing_ = 0.0f;
    bool forceExpand(int axis) const { return axis == 0 ? forceExpandWidth_ : forceExpandHeight_; }
    bool control(int axis) const { return axis == 0 ? controlWidth_ : controlHeight_; }

    bool forceExpandWidth_ = true;
    bool forceExpandHeight_ = true;
    bool controlWidth_ = true;
    bool controlHeight_ = true;
};

} // namespace engine
