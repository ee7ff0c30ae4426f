#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/LayoutInterfaces.h"

namespace engine {

// Sizes set by hand for the layout of an object (any value below 0 leaves
// that size to the object's other elements), at priority 1 so they win over
// graphics and groups; with ignoreLayout the parent's layout group leaves
// the object alone.
class LayoutElement : public Component, public ILayoutElement, public ILayoutIgnorer {
public:
    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        f.Field("ignoreLayout", &LayoutElement::ignoreLayout_)
            .Field("minWidth", &LayoutElement::minWidth_)
            .Field("minHeight", &LayoutElement::minHeight_)
            .Field("preferredWidth", &LayoutElement::preferredWidth_)
            .Field("preferredHeight", &LayoutElement::preferredHeight_)
            .Field("flexibleWidth", &LayoutElement::flexibleWidth_)
            .Field("flexibleHeight", &LayoutElement::flexibleHeight_)
            .Field("layoutPriority", &LayoutElement::layoutPriority_);
    }

    bool ignoreLayout() const override { return ignoreLayout_; }
    void SetIgnoreLayout(bool v);
    float minWidth() const override { return minWidth_; }
    float minHeight() const override { return minHeight_; }
    float preferredWidth() const override { return preferredWidth_; }
    float preferredHeight() const override { return preferredHeight_; }
    float flexibleWidth() const override { return flexibleWidth_; }
    float flexibleHeight() const override { return flexibleHeight_; }
    int layoutPriority() const override { return layoutPriority_; }
    void SetMinWidth(float v);
    void SetMinHeight(float v);
    void SetPreferredWidth(float v);
    void SetPreferredHeight(float v);
    void SetFlexibleWidth(float v);
    void SetFlexibleHeight(float v);
    void SetLayoutPriority(int v);

    void OnEnable() override;
    void OnDisable() override;

private:
    bool ignoreLayout_ = false;
    float minWidth_ = -1.0f;
    float minHeight_ = -1.0f;
    float preferredWidth_ = -1.0f;
    float preferredHeight_ = -1.0f;
    float flexibleWidth_ = -1.0f;
    float flexibleHeight_ = -1.0f;
    int layoutPriority_ = 1;
};

} // namespace engine
