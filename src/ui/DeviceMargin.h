#pragma once

#include <array>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Canvas;
class RectTransform;
} // namespace engine

namespace korvan {

class DeviceMarginElement;

// Moves chosen UI rectangles inward by the display cut-out's safe insets,
// again whenever the screen turns.
class DeviceMargin : public engine::Component {
public:
    // Bit i enables offset i of [left, bottom, right, top].
    enum Edge : int { Left = 1, Bottom = 2, Right = 4, Top = 8, Horizontal = 5, Vertical = 10 };

    // One rectangle that follows the insets on some of its edges.
    struct Listener {
        engine::Ref<engine::RectTransform> rect;
        int constraints = 0;
        bool setup = false;
        // Its offsets from its anchors as found at the first adjustment.
        glm::vec2 startMin{0.0f};
        glm::vec2 startMax{0.0f};

        // Offsets [left, bottom, right, top] in canvas units, applied from
        // the recorded start so that repeated calls never accumulate.
        void Set(const std::array<float, 4>& offsets);
    };

    // Left, right, bottom, top insets in device pixels (Global::GetSafeMargins
    // unless replaced).
    static std::function<std::array<float, 4>()> safeMargins;

    std::vector<Listener> listeners;

    // The listeners of the DeviceMarginElement components found below it.
    std::vector<Listener*> childListeners() const;

    void ApplyMargins();
    void UpdateSafeArea(int orientation);
    // margins: left, right, bottom, top in canvas units.
    void Set(const std::array<float, 4>& margins);
    // The offsets [left, bottom, right, top] of a rectangle with these anchors.
    static std::array<float, 4> OffsetsFor(const std::array<float, 4>& margins, glm::vec2 anchorMin, glm::vec2 anchorMax);

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void SetOne(Listener& listener, const std::array<float, 4>& margins);

    std::vector<engine::Ref<DeviceMarginElement>> childElements_;
    engine::Ref<engine::Canvas> targetCanvas_;
    engine::EventToken orientationToken_ = 0;
};

} // namespace korvan
