#pragma once

#include <optional>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class RectTransform;
class ScrollRect;
} // namespace engine

namespace korvan {

// Keeps the element selected by gamepad navigation (a direct child of the
// content) fully in view by scrolling its scroll view vertically.
class ScrollToSelected : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<ScrollToSelected>& f)
    {
        f.Field("scrollSpeed", &ScrollToSelected::scrollSpeed);
    }

    float scrollSpeed = 10.0f;

    // The normalized vertical target that brings an element into view, or
    // none when it is in view already or the content does not scroll.
    // a = view.y - element.y (local positions), contentHeight, viewHeight,
    // elementHeight and the current vertical position.
    static std::optional<float> Target(float a, float contentHeight, float viewHeight, float elementHeight,
                                       float verticalPosition);

    engine::RectTransform* selectedRect() const { return selected_.Get(); }

    void Awake() override;
    void Update() override;

private:
    engine::Ref<engine::ScrollRect> scrollRect_;
    engine::Ref<engine::RectTransform> rectTransform_;
    engine::Ref<engine::RectTransform> contentRectTransform_;
    engine::Ref<engine::RectTransform> selected_;
    // The last element it scrolled toward (each counted once).
    engine::Ref<engine::RectTransform> broughtIntoView_;
};

} // namespace korvan
