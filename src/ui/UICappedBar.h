#pragma once

#include <array>

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/RectTransform.h"

namespace korvan {

// A bar of two square end caps and a stretched middle: places its three
// child rectangles whenever its own rectangle changes size.
class UICappedBar : public engine::Component, public engine::IRectChangeReceiver {
public:
    enum class Axis { Flexible = 0, Horizontal = 1, Vertical = 2 };
    // One piece's placement.
    struct Piece {
        glm::vec2 anchorMin{0.0f};
        glm::vec2 anchorMax{0.0f};
        glm::vec2 pivot{0.0f};
        glm::vec2 sizeDelta{0.0f};
    };

    static void RegisterFields(engine::ComponentFields<UICappedBar>& f);

    Axis axis = Axis::Flexible;
    engine::Ref<engine::RectTransform> cap1;
    engine::Ref<engine::RectTransform> fill;
    engine::Ref<engine::RectTransform> cap2;

    // Pieces 0 (start cap), 1 (middle), 2 (end cap) for a bar of that size.
    static std::array<Piece, 3> LayoutFor(Axis axis, glm::vec2 size);

    void Layout();
    void OnRectTransformDimensionsChange() override { Layout(); }
    void Start() override { Layout(); }

private:
    engine::Ref<engine::RectTransform> rectTransform_;
};

} // namespace korvan
