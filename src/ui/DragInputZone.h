#pragma once

#include <functional>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/EventInterfaces.h"

namespace engine {
class RectTransform;
}

namespace korvan {

// The input surface of a stepped carousel: dragging along one axis moves an
// offset; each time it passes `incrementSize` the owner is asked whether it
// may step that way and, when it may, the offset wraps to the other side.
// Released, the offset coasts and settles back to 0. Taps split the zone in
// thirds: the middle focuses, the outer thirds step back or forward.
class DragInputZone : public engine::Component,
                      public engine::IBeginDragHandler,
                      public engine::IDragHandler,
                      public engine::IEndDragHandler,
                      public engine::IPointerClickHandler {
public:
    static void RegisterFields(engine::ComponentFields<DragInputZone>& f);

    int cycleAxis = 0; // 0 horizontal, 1 vertical
    float incrementSize = 100.0f;
    float velocityDampTime = 0.3f;
    float incrementSettleTime = 0.2f;
    float value = 0.0f;
    float velocity = 0.0f;
    float refVelocity = 0.0f;
    float refSettle = 0.0f;
    std::function<bool(int direction)> onDirectionIncrement = [](int) { return true; };
    std::function<void()> onFocusClick;
    std::function<void(int)> onShiftClick;
    bool tapNavigation = true;
    bool reverseInput = false;
    bool dragging = false;

    int axis() const { return cycleAxis; }
    float posZero() const;
    float third() const;
    float progression() const { return incrementSize != 0.0f ? value / incrementSize * 0.5f : 0.0f; }

    // One frame's settling and stepping over that much game time.
    void Step(float deltaTime);
    // A tap at a position along the axis (screen units).
    void Tap(float position);

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void OnPointerClick(engine::PointerEventData& eventData) override;

    void Awake() override;
    void Update() override;

private:
    engine::Ref<engine::RectTransform> rect_;
    float lastDelta_ = 0.0f;
};

} // namespace korvan
