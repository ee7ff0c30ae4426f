#pragma once

#include <cstdint>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/EventInterfaces.h"

namespace korvan {

// An on-screen button that slows or speeds up time while held: pressing and
// releasing raise the static events the time-scale owner listens to (a
// press of the pointer on its object's graphic does the same).
class TimeControlButton : public engine::Component,
                          public engine::IPointerDownHandler,
                          public engine::IPointerUpHandler {
public:
    enum class Direction : int32_t { Slow = 0, Fast = 1 };

    static engine::Event<> onSlowButtonDown;
    static engine::Event<> onSlowButtonUp;
    static engine::Event<> onFastButtonDown;
    static engine::Event<> onFastButtonUp;

    Direction direction = Direction::Slow;
    bool buttonDown = false;

    // The pointer went down on the button / came up.
    void OnPointerDown();
    void OnPointerUp();
    void OnPointerDown(engine::PointerEventData&) override { OnPointerDown(); }
    void OnPointerUp(engine::PointerEventData&) override
    {
        if (buttonDown)
            OnPointerUp();
    }

    static void RegisterFields(engine::ComponentFields<TimeControlButton>& f)
    {
        f.Field("direction", &TimeControlButton::direction);
    }
    void OnDisable() override;
};

} // namespace korvan
