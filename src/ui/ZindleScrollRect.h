#pragma once

#include "engine/ui/EventInterfaces.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"

namespace korvan {

// A scroll view that scrolls itself with the left stick and the direction
// pad, and with navigation moves while selected (repeated moves one way
// speed up, a move against the speed brakes it); touching or dragging it
// selects it so that such moves reach it.
class ZindleScrollRect : public engine::ScrollRect, public engine::IMoveHandler, public engine::IPointerClickHandler {
public:
    static constexpr float speedMultiplier = 0.1f;
    static constexpr float JoystickSensitivity = 0.0175f;

    static void RegisterFields(engine::ComponentFields<ZindleScrollRect>& f) { ScrollRect::RegisterFields(f); }

    float xSpeed = 0.0f;
    float ySpeed = 0.0f;
    float hPos = 0.0f;
    float vPos = 0.0f;

    void OnMove(engine::AxisEventData& eventData) override;
    void OnPointerClick(engine::PointerEventData& eventData) override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void Update() override;
};

} // namespace korvan
