#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/LayoutInterfaces.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Keeps its own rectangle at an aspect ratio (width / height): the width
// sets the height, the height sets the width, or the rectangle is the
// largest that fits inside its parent (FitInParent) or the smallest that
// covers it (EnvelopeParent), centred on the parent.
class AspectRatioFitter : public Component, public ILayoutSelfController, public IRectChangeReceiver {
public:
    enum class AspectMode { None = 0, WidthControlsHeight = 1, HeightControlsWidth = 2, FitInParent = 3, EnvelopeParent = 4 };

    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        f.Field("aspectMode", &AspectRatioFitter::aspectMode_).Field("aspectRatio", &AspectRatioFitter::aspectRatio_);
    }

    AspectMode aspectMode() const { return aspectMode_; }
    void SetAspectMode(AspectMode m);
    float aspectRatio() const { return aspectRatio_; }
    // Ratios that are not positive and finite are refused (the old one stays).
    void SetAspectRatio(float ratio);

    void SetLayoutHorizontal() override {}
    void SetLayoutVertical() override;
    void OnRectTransformDimensionsChange() override;
    void OnEnable() override;

private:
    void UpdateRect();

    AspectMode aspectMode_ = AspectMode::None;
    float aspectRatio_ = 1.0f;
    bool updating_ = false;
};

} // namespace engine
